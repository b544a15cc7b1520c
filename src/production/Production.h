#pragma once
// A production as a text file (content/production.txt, grammar in docs/PRODUCTION.md): the music
// module, the fade and end times, the effects in drawing order and the greetings. The reader is
// strict and bounded: anything it does not understand ends the read with one line naming the file,
// the line and the field. The writer gives a text the reader reads back into the same production.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/Exceptions.h"
#include "production/ProductionTable.h"

// The production file's asset name, in an archive or a data folder and in content/.
inline constexpr const char* kProductionFileName = "production.txt";

// The limits a production file is held to.
inline constexpr size_t kMaxProductionFileBytes = size_t(1) << 20;
inline constexpr size_t kMaxProductionLineBytes = 4096;
inline constexpr size_t kMaxProductionEffects = 1024;
// Names and asset names become file names ("<name>.dat" beside the other assets).
inline constexpr size_t kMaxProductionNameBytes = 128;
inline constexpr int kMaxFlipBookFrameCount = 999;

struct TProduction {
    std::string MusicModule;     // the module's asset name
    float FadeStartSeconds = 0;  // demo time the music starts fading
    float EndSeconds = 0;        // demo time the production ends
    std::vector<std::string> Greetings;
    std::vector<TProductionEffect> Effects;  // drawing order, greetings included
    size_t GreetingsAt = 0;      // index of the first greeting in Effects (Effects.size() when none)
};

// The line a read stops at: "production.txt:12: kind: unknown kind \"cam\"".
class TProductionError : public TException {
public:
    using TException::TException;
};

// Reads a production file's text; fileName only labels errors. Raises TProductionError.
TProduction ReadProduction(std::string_view text, const std::string& fileName);

// The text of a production, the greetings as greeting lines where they stand.
std::string WriteProduction(const TProduction& production);

// The production compiled into the program, read once from the text the build made of
// content/production.txt.
const TProduction& BuiltInProduction();

// The built-in production's effects in drawing order, greetings included.
const std::vector<TProductionEffect>& ProductionEffects();

// The load steps a full load of a production counts: the music module, the sound output, one per
// step its effects end and the parameter files. Without a production, the built-in one's.
int ProductionLoadStepCount(const TProduction& production);
int ProductionLoadStepCount();
