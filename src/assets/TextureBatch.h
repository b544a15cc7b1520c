#pragma once
// The textures of one load, made on worker threads while the OpenGL thread goes on.
//
// The thread that owns the GL context adds each texture as the effects ask for it: the picture's
// bytes (and its mask's) are read there, through the program-wide asset loader, so the loader's
// lines come in the order a load one by one gives them, and the texture name is made at once, so
// an effect can keep it in its tables and display lists. A worker then decodes the picture, takes
// the mask's alpha, turns it the right way up for OpenGL and makes the mipmap chain; the GL thread
// uploads the finished textures in the order they were added, whenever it asks (UploadFinished)
// and at the end (Finish). The same picture with the same mask is decoded once per batch.
//
// Threads: Add, UploadFinished, Finish and the destructor belong to the GL thread, and so does
// every effect's image. A worker decodes into pictures of the job it took, which the GL thread
// reads only after seeing the job done under the lock; so a load that stops half-way (an
// exception) can drop its effects before the batch without a worker writing into them.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "assets/TextureImage.h"

class TTextureBatch {
public:
    // Starts workerCount workers; with none (a system without threads) the calling thread decodes
    // each picture itself when it is uploaded.
    explicit TTextureBatch(unsigned workerCount);
    // Stops the workers; pictures not uploaded yet stay without a texture image.
    ~TTextureBatch();
    TTextureBatch(const TTextureBatch&) = delete;
    TTextureBatch& operator=(const TTextureBatch&) = delete;

    // Reads fileName (a JPEG picture) and maskFileName (a JPEG mask, or empty for none) and gives
    // image its texture name; image must live until Finish. A picture that cannot be read or
    // decoded ends up with a name but no image, which draws as untextured as name 0 does; a picture
    // or mask that was read but did not decode is reported to the loader as unusable when uploaded,
    // as a load one by one reports it.
    void Add(TTextureImage& image, const std::string& fileName, const std::string& maskFileName);
    // Uploads the finished textures in the order they were added, up to the first unfinished one.
    void UploadFinished();
    // Waits for every texture and uploads the rest.
    void Finish();

private:
    struct TJob {
        TTextureImage* Image = nullptr;  // the effect's image; touched only by the upload
        std::vector<uint8_t> Bytes, MaskBytes;
        // Made on the GL thread, decoded by the worker; the upload moves Decoded's pixels to Image.
        std::unique_ptr<TTextureImage> Decoded, Mask;
        std::string FileName, MaskFileName;
        std::string Key;                      // picture and mask names
        // Set by the worker for bytes that did not decode: why, for the loader's report on the GL
        // thread (the loader is not for workers). Empty when decoded or when there were no bytes.
        std::string PictureRefusal, MaskRefusal;
        TJob* Source = nullptr;               // an earlier job of the same picture, or null
        std::shared_ptr<std::vector<TMipmapLevel>> Chain;
        bool Taken = false;
        bool Done = false;  // under mutex_
    };
    void Work();
    static void Make(TJob& job);
    void DecodeHere(TJob& job);
    void Upload(TJob& job);

    std::vector<std::unique_ptr<TJob>> jobs_;
    size_t nextUpload_ = 0;  // GL thread only
    size_t nextTake_ = 0;    // under mutex_
    bool stopping_ = false;  // under mutex_
    std::mutex mutex_;
    std::condition_variable workAdded_, jobDone_;
    std::vector<std::thread> workers_;
};

// The batch of the load in progress; null outside LoadDemoData.
extern TTextureBatch* TextureBatch;

// A texture of fileName with the alpha channel of maskFileName (none when empty), turned the right
// way up for OpenGL and uploaded with its mipmap chain: through TextureBatch when one is open and
// both files are JPEG pictures, at once otherwise.
std::unique_ptr<TTextureImage> MakeTexture(const std::string& fileName, const std::string& maskFileName = "");
