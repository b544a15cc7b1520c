#pragma once
// A flip-book: a numbered series of pictures, each with its own alpha mask, shown one at a time on
// an alpha-blended quad at a fixed point of the scene; the "Frame" track picks the picture.
//
// Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "effects/Effect.h"

class TTextureImage;

inline constexpr int kFlipBookMaxFrames = 101;

// The number as it appears in a picture's file name: decimal, at least two digits.
std::string FlipBookNumberText(int number);

class TFlipBookEffect : public TEffect {
public:
    // Loads imagePrefix + number + ".jpg" with the mask maskPrefix + number + ".jpga" for every
    // number from firstNumber to lastNumber inclusive (none when lastNumber is below firstNumber;
    // at most kFlipBookMaxFrames).
    TFlipBookEffect(const std::string& imagePrefix, const std::string& maskPrefix, int firstNumber,
                     int lastNumber);
    ~TFlipBookEffect() override;

    // The parameters up to "Y-Scale"; "Frame" as well once the pictures are loaded, since its range
    // is the picture count.
    void Create() override;
    void Start(float time) override;
    void Stop() override;
    void Render(float time) override;

    // The slot "Frame" value shows: rounded to the nearest, halves to the even neighbour, kept
    // inside the loaded pictures; -1 when there are none.
    int FrameSlot(float frameValue) const;

    std::vector<std::unique_ptr<TTextureImage>> Frames;  // slot 0 holds the first number
    int32_t FrameTotal = 0;

private:
    void AddFrameParameter();
    bool picturesLoaded_ = false;
};
