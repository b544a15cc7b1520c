/*
 * Turns the text lines a socket client sends into edit session calls and answers them. Serve polls
 * the socket, queues lines and hands them in order to Execute, which splits a line into words,
 * tests its verb against a chain of branches and returns the reply text. A frame command breaks
 * that pattern: Execute stores the path in framePath_ and returns nothing, Serve stops there, and
 * FrameDrawn writes the picture and sends the reply. So Serve has to run before a frame is drawn
 * and FrameDrawn after it, or the queue stays blocked.
 */
#include "shell/ControlServer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/FileCheck.h"
#include "common/OutputFile.h"
#include "common/PngWriter.h"
#include "common/QuotedText.h"
#include "engine/FramePixels.h"
#include "engine/GLBinding.h"
#include "shell/EditMode.h"
#include "shell/EffectListVerbs.h"

namespace {


// Nine significant digits are enough to tell any two floats apart, so a float printed here reads
// back as the same float. The price is visible rounding: 2.5 prints as 2.5, but the float nearest
// 0.1 prints as 0.100000001.
std::string Number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

}  // namespace

// Walks the grammar by hand before strtod sees the word, because strtod alone would also take
// hexadecimal, "inf", "nan" and leading spaces. For "-1.5e3" the walk passes the sign, counts two
// mantissa digits, then needs at least one exponent digit and the end of the word. Use `value`
// only after true: "1e999" passes the grammar, and infinity has been stored by the time the finite
// test refuses it.
bool ParseProtocolNumber(const std::string& word, double& value) {
    size_t i = 0;
    auto digits = [&] {
        const size_t from = i;
        while (i < word.size() && word[i] >= '0' && word[i] <= '9') ++i;
        return i - from;
    };
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
    // Digits on both sides of the point are counted together, so "5." and ".5" pass with one digit
    // each while "." and "+" fail with none.
    size_t mantissa = digits();
    if (i < word.size() && word[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
        ++i;
        if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    if (i != word.size()) return false;
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    // strtod expects the decimal point of the current C locale. Where that is a comma it would
    // stop at the '.' of "1.5" and yield 1, so the test that it reached the end turns a wrong
    // number into a refusal.
    return end == word.c_str() + word.size() && std::isfinite(value);
}

// A blank line succeeds with no words, and a pair of quotes with nothing between them gives an
// empty word, since the push is shared by both kinds of word. After a failure `words` still holds
// those read before the fault, so callers must look at the result first.
bool SplitCommandLine(const std::string& line, std::vector<std::string>& words, std::string& error) {
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // The character after a backslash is taken as it is, whatever it is, so \n inside
                // quotes gives the letter n. An escaped quote therefore doesn't close the word:
                // "a\" with nothing after it ends as an unfinished quote.
                if (c == '\\' && i < line.size()) {
                    word += line[i++];
                    continue;
                }
                word += c;
            }
            if (!closed) {
                error = "unfinished quote";
                return false;
            }
            // Without this, "a"b would fall apart into two words and the arguments after it would
            // shift by one.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t') {
                error = "a closing quote must end the word";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
                if (line[i] == '"') {
                    error = "a quote inside a word";
                    return false;
                }
                word += line[i++];
            }
        }
        words.push_back(std::move(word));
    }
    return true;
}

// Branches check the word count before indexing into `words`, then parse numbers, then look up
// names, and only then call the session. A line refused by those checks has changed nothing, and a
// new verb should keep that order.
std::string TControlServer::Execute(const std::string& line) {
    std::vector<std::string> words;
    std::string error;
    if (!SplitCommandLine(line, words, error)) return "error: " + error;
    if (words.empty()) return "error: empty line";
    const std::string& verb = words[0];
    // The verb itself is in `words`, hence count + 1: "seek 12" has one argument and two words. An
    // empty string means the count is right.
    auto arguments = [&](size_t count, const char* usage) -> std::string {
        if (words.size() != count + 1) return std::string("error: usage: ") + usage;
        return {};
    };
    const TTimelineEdit& edits = session_.Model();
    // The effect and track of a command by name.
    int effect = -1, track = -1;
    // Leaves its findings in `effect` and `track` above and returns an empty string on success. A
    // null `trackName` stops after the effect, for commands that act on a whole effect; `track`
    // then stays -1 and must not be used.
    auto findTrack = [&](const std::string& effectName, const std::string* trackName) -> std::string {
        effect = edits.FindEffect(effectName);
        if (effect < 0) return "error: no effect " + QuotedText(effectName);
        if (!trackName) return {};
        track = edits.FindTrack(effect, *trackName);
        if (track < 0) return "error: effect " + QuotedText(effectName) + " has no track " + QuotedText(*trackName);
        return {};
    };
    // Every accepted command is one undo step, or says that it changed nothing (and so is none).
    auto answer = [](const TEditResult& result, const std::string& ok) {
        if (!result.Ok) return "error: " + result.Error;
        return result.Changed ? ok : ok + ", unchanged";
    };

    if (verb == "seek") {
        if (auto usage = arguments(1, "seek SECONDS"); !usage.empty()) return usage;
        double seconds = 0;
        if (!ParseProtocolNumber(words[1], seconds)) return "error: not a number: " + words[1];
        // Both ends are allowed. A time outside is refused, not moved to the nearest end as
        // jump-bookmark does with a late bookmark.
        if (seconds < 0 || seconds > endSeconds_) return "error: outside the timeline 0 .. " + Number(endSeconds_);
        session_.Seek(seconds);
        return "ok seek " + Number(seconds);
    }
    if (verb == "pause" || verb == "play") {
        if (auto usage = arguments(0, verb == "pause" ? "pause" : "play"); !usage.empty()) return usage;
        session_.SetPaused(verb == "pause");
        return "ok " + verb;
    }
    if (verb == "key") {
        if (auto usage = arguments(4, "key \"EFFECT\" \"TRACK\" SECONDS VALUE"); !usage.empty()) return usage;
        double seconds = 0, value = 0;
        if (!ParseProtocolNumber(words[3], seconds)) return "error: not a number: " + words[3];
        if (!ParseProtocolNumber(words[4], value)) return "error: not a number: " + words[4];
        if (auto why = findTrack(words[1], &words[2]); !why.empty()) return why;
        // A key already at that time takes the value; otherwise a new key.
        const int existing = edits.FindKey(effect, track, seconds);
        const TEditResult result =
            existing >= 0 ? session_.Apply(edit::TSetKeyValue{effect, track, existing, float(value)})
                          : session_.Apply(edit::TInsertKey{effect, track, seconds, float(value)});
        // Counted from 1, as the overlay names its keys ("Height key 2"), so both speak of the same key.
        return answer(result, "ok key " + std::to_string(result.Key + 1) + " of " +
                                  std::to_string(edits.KeyCount(effect, track)));
    }
    if (verb == "delete-key") {
        if (auto usage = arguments(3, "delete-key \"EFFECT\" \"TRACK\" SECONDS"); !usage.empty()) return usage;
        double seconds = 0;
        if (!ParseProtocolNumber(words[3], seconds)) return "error: not a number: " + words[3];
        if (auto why = findTrack(words[1], &words[2]); !why.empty()) return why;
        const int key = edits.FindKey(effect, track, seconds);
        if (key < 0) return "error: no key at " + Number(seconds) + " s";
        const TEditResult result = session_.Apply(edit::TDeleteKey{effect, track, key});
        return answer(result, "ok deleted, " + std::to_string(edits.KeyCount(effect, track)) + " keys left");
    }
    if (verb == "retime") {
        if (auto usage = arguments(3, "retime \"EFFECT\" START END"); !usage.empty()) return usage;
        double start = 0, end = 0;
        if (!ParseProtocolNumber(words[2], start)) return "error: not a number: " + words[2];
        if (!ParseProtocolNumber(words[3], end)) return "error: not a number: " + words[3];
        if (auto why = findTrack(words[1], nullptr); !why.empty()) return why;
        // The file keeps tenths of a second.
        const double startTenths = std::round(start * 10), endTenths = std::round(end * 10);
        // Decimal fractions are rarely exact in binary, so the product may miss a whole number by
        // a hair and the tolerance lets that pass. 12.3 gives 123 tenths and is accepted; 12.34
        // gives 123.4, which is 0.4 from the nearest whole tenth, and is refused.
        if (std::fabs(startTenths - start * 10) > 1e-6 || std::fabs(endTenths - end * 10) > 1e-6)
            return "error: start and end are kept in tenths of a second";
        // The largest int32_t is 2147483647, so a time this late is turned away before the casts
        // below.
        if (startTenths > 2e9 || endTenths > 2e9) return "error: too late";
        const TEditResult result = session_.Apply(edit::TRetime{effect, int32_t(startTenths), int32_t(endTenths)});
        return answer(result, "ok retime " + Number(startTenths / 10) + " " + Number(endTenths / 10));
    }
    if (verb == "undo" || verb == "redo") {
        if (auto usage = arguments(0, verb == "undo" ? "undo" : "redo"); !usage.empty()) return usage;
        const TEditResult result = verb == "undo" ? session_.Undo() : session_.Redo();
        return answer(result, "ok " + verb + ", " + std::to_string(session_.UnsavedCount()) + " unsaved");
    }
    if (verb == "save") {
        if (auto usage = arguments(0, "save"); !usage.empty()) return usage;
        const TSaveResult result = session_.Save();
        return (result.Ok ? "ok " : "error: ") + result.Message;
    }
    if (verb == "frame") {
        if (auto usage = arguments(1, "frame PATH.png"); !usage.empty()) return usage;
        const std::string& path = words[1];
        // Five characters means at least one before the ending. The comparison minds case, so
        // "a.PNG" is refused.
        if (path.size() < 5 || path.compare(path.size() - 4, 4, ".png") != 0) return "error: the path must end in .png";
        // A pipe there would hold the frame loop until someone reads it.
        if (std::string why; !IsNewOrRegularFile(path, why)) return "error: " + why;
        // A path stored here is what marks a frame as waiting: it halts the loop in Serve until
        // FrameDrawn has sent the answer and cleared it.
        framePath_ = path;
        return {};
    }
    if (verb == "state") {
        if (auto usage = arguments(0, "state"); !usage.empty()) return usage;
        char text[96];
        std::snprintf(text, sizeof text, "ok time %.3f %s unsaved %d", session_.Time(),
                      session_.Paused() ? "paused" : "playing", session_.UnsavedCount());
        return text;
    }
    if (verb == "value") {
        if (auto usage = arguments(3, "value \"EFFECT\" \"TRACK\" SECONDS"); !usage.empty()) return usage;
        double seconds = 0;
        if (!ParseProtocolNumber(words[3], seconds)) return "error: not a number: " + words[3];
        if (auto why = findTrack(words[1], &words[2]); !why.empty()) return why;
        const std::optional<float> value = edits.ValueAt(effect, track, seconds);
        if (!value) return "error: " + Number(seconds) + " s is outside the effect";
        return "ok " + Number(*value);
    }
    if (verb == "interpolation") {
        // Counted by hand because `arguments` checks for one exact count, and here three words ask
        // for the setting while four change it.
        if (words.size() != 3 && words.size() != 4) return "error: usage: interpolation \"EFFECT\" \"TRACK\" [smooth|linear]";
        if (auto why = findTrack(words[1], &words[2]); !why.empty()) return why;
        if (words.size() == 3)
            return std::string("ok ") + (edits.Effect(effect).Parameters.Items(track).Smooth ? "smooth" : "linear");
        if (words[3] != "smooth" && words[3] != "linear") return "error: smooth or linear, not " + words[3];
        const TEditResult result = session_.Apply(edit::TSetInterpolation{effect, track, words[3] == "smooth"});
        return answer(result, "ok interpolation " + words[3]);
    }
    if (verb == "take-disk") {
        if (auto usage = arguments(1, "take-disk \"EFFECT\""); !usage.empty()) return usage;
        if (auto why = findTrack(words[1], nullptr); !why.empty()) return why;
        const TEditResult result = session_.TakeDiskVersion(effect);
        return answer(result, "ok took " + QuotedText(words[1]) + " from disk, " + std::to_string(session_.UnsavedCount()) +
                                  " unsaved");
    }
    if (verb == "recover" || verb == "discard-recovery") {
        if (auto usage = arguments(0, verb.c_str()); !usage.empty()) return usage;
        // Two different cases end here: there was nothing to recover, or the session holds a
        // reason for refusing it, which is then the more useful answer.
        if (session_.PendingRecovery().empty())
            return "error: " + (session_.RecoveryRefused().empty() ? std::string("nothing to recover")
                                                                   : session_.RecoveryRefused());
        if (verb == "recover") return "ok " + session_.AcceptRecovery();
        session_.DiscardRecovery();
        return "ok discarded";
    }
    if (verb == "bookmarks" || verb == "bookmark" || verb == "rename-bookmark" || verb == "delete-bookmark" ||
        verb == "jump-bookmark")
        return BookmarkCommand(words);
    if (verb == "quit") {
        if (auto usage = arguments(0, "quit"); !usage.empty()) return usage;
        // Nothing is lost by quitting: unsaved edits go to the recovery folder.
        const std::string kept = session_.WriteRecovery();
        // The recovery is written before the callback runs. The answer goes out only after this
        // returns to Serve, so the callback should ask the frame loop to end and come back, not
        // end the program itself.
        if (quit_) quit_();
        return kept.empty() ? "ok quit" : "ok quit, " + kept;
    }
    // Verbs not matched above get their last chance here. No value means the verb isn't one of
    // those either, and the number parser is passed along so that both places read numbers by the
    // same rules.
    if (std::optional<std::string> reply = ExecuteEffectListVerb(session_, words, ParseProtocolNumber)) return *reply;
    return "error: unknown command " + QuotedText(verb);
}

// Relies on Execute to pass just the five bookmark verbs. The last one, jump-bookmark, has no test
// of its own, so a verb added to the list in Execute needs its branch before that point, or it
// would be treated as a jump.
std::string TControlServer::BookmarkCommand(const std::vector<std::string>& words) {
    TBookmarkActions& bookmarks = session_.Bookmarks();
    const TBookmarkList& list = bookmarks.List();
    const std::string& verb = words[0];
    auto usage = [&](size_t count, const char* text) {
        return words.size() == count + 1 ? std::string() : std::string("error: usage: ") + text;
    };
    // A bookmark by its name: -1 and `why` when there is none of that name.
    auto named = [&](const std::string& name, std::string& why) {
        const int index = list.Find(name);
        if (index < 0) why = "error: no bookmark " + QuotedText(name);
        return index;
    };
    auto described = [&](int index) {
        const TBookmark& bookmark = list.Items()[size_t(index)];
        return QuotedText(bookmark.Name) + " at " + Number(bookmark.Seconds());
    };
    if (verb == "bookmarks") {
        if (auto why = usage(0, "bookmarks"); !why.empty()) return why;
        std::string reply = "ok";
        for (const TBookmark& bookmark : list.Items()) reply += " " + Number(bookmark.Seconds()) + " " + QuotedText(bookmark.Name);
        return reply;
    }
    if (verb == "bookmark") {
        if (auto why = usage(2, "bookmark SECONDS \"NAME\""); !why.empty()) return why;
        double seconds = 0;
        if (!ParseProtocolNumber(words[1], seconds)) return "error: not a number: " + words[1];
        // Only the overlay's key names a bookmark itself; a name asked for here is the one given.
        if (auto bad = BookmarkNameFault(words[2]); !bad.empty()) return "error: " + bad;
        const TBookmarkResult result = bookmarks.Set(seconds, words[2]);
        if (!result.Ok) return "error: " + result.Error;
        return "ok bookmark " + described(result.Index) + result.NotKept;
    }
    std::string why;
    if (verb == "rename-bookmark") {
        if (auto bad = usage(2, "rename-bookmark \"NAME\" \"NEW NAME\""); !bad.empty()) return bad;
        const int index = named(words[1], why);
        if (index < 0) return why;
        const TBookmarkResult result = bookmarks.Rename(index, words[2]);
        if (!result.Ok) return "error: " + result.Error;
        // Described through the index in the result, not the one looked up before the change.
        return "ok bookmark " + described(result.Index) + result.NotKept;
    }
    if (verb == "delete-bookmark") {
        if (auto bad = usage(1, "delete-bookmark \"NAME\""); !bad.empty()) return bad;
        const int index = named(words[1], why);
        if (index < 0) return why;
        const TBookmarkResult result = bookmarks.Delete(index);
        // The name comes from the command because the bookmark is gone from the list by now, and
        // its old index may belong to another one or to none.
        return "ok deleted " + QuotedText(words[1]) + ", " + std::to_string(list.Count()) + " left" + result.NotKept;
    }
    // jump-bookmark
    if (auto bad = usage(1, "jump-bookmark \"NAME\""); !bad.empty()) return bad;
    const int index = named(words[1], why);
    if (index < 0) return why;
    // A bookmark can lie past the end of the timeline. With the end at 90, one at 95 seeks to 90,
    // and the answer gives 90 as the time really used.
    const double seconds = std::min(list.Items()[size_t(index)].Seconds(), endSeconds_);
    session_.Seek(seconds);
    return "ok seek " + Number(seconds);
}

void TControlServer::Serve() {
    // The sizes are unsigned, so a plain subtraction would wrap to a huge number if the queue were
    // ever over its limit; the comparison gives 0 instead.
    const size_t room = kControlQueuedLines > queued_.size() ? kControlQueuedLines - queued_.size() : 0;
    std::vector<platform::TSocketLine> lines = socket_.Poll(room);
    // The client number catches a client that left and was replaced between two calls, when the
    // socket looks connected both times. Clearing has to come before the new lines are queued, or
    // they would be lost with the old ones; dropping framePath_ keeps the new client from getting
    // an answer to a picture it didn't ask for.
    if (!socket_.Connected() || socket_.ClientNumber() != servedClient_) {
        // A client that went away: what it sent and was not carried out yet is dropped.
        queued_.clear();
        framePath_.clear();
        servedClient_ = socket_.ClientNumber();
        if (!socket_.Connected()) return;
    }
    for (platform::TSocketLine& line : lines) queued_.push_back(std::move(line));
    const auto started = std::chrono::steady_clock::now();
    const auto budget = std::chrono::duration<double>(kControlSecondsPerFrame);
    size_t done = 0;
    // Stopping at a waiting frame keeps later commands out of its picture: of "seek 12", "frame
    // a.png", "seek 20", the first two run now and the third waits for a call after FrameDrawn.
    // The time is looked at between lines, so one slow command can overrun the budget, and `done
    // == 0` lets at least one line through per call.
    while (!queued_.empty() && framePath_.empty() && done < kControlLinesPerFrame &&
           (done == 0 || std::chrono::steady_clock::now() - started < budget)) {
        const platform::TSocketLine line = std::move(queued_.front());
        queued_.pop_front();
        ++done;
        // Answered at its place in the queue, so replies stay in the order of the lines, and
        // counted in `done` like any other.
        if (line.TooLong) {
            socket_.Send("error: line longer than " + std::to_string(platform::kLocalSocketMaxLine) + " bytes");
            continue;
        }
        const std::string reply = Execute(line.Text);
        if (!reply.empty()) socket_.Send(reply);
    }
}

void TControlServer::FrameDrawn() {
    if (framePath_.empty()) return;
    std::string error;
    // The condition is evaluated before either text is built, so `error` already holds the reason
    // when it is read.
    socket_.Send(WriteViewportPng(framePath_, error) ? "ok frame " + framePath_ : "error: " + error);
    // Cleared after a failure too; otherwise Serve would carry out nothing more and WantsFrame
    // would keep asking for frames.
    framePath_.clear();
}

bool WriteViewportPng(const std::string& path, std::string& error) {
    // Execute checked the path when the command came in, but a frame has been drawn since and the
    // file may have changed; callers other than the control socket get the check here as well.
    if (!IsNewOrRegularFile(path, error)) return false;
    // Starting from zeros means that a query which writes nothing ends in the "no picture" error
    // below, not in a read of random size.
    GLint view[4] = {0, 0, 0, 0};
    GL.glGetIntegerv(GL_VIEWPORT, view);
    const int width = view[2], height = view[3];
    if (width <= 0 || height <= 0) {
        error = path + ": no picture to write";
        return false;
    }
    // The viewport's own offset is passed on, so in a letterboxed window the bars outside it stay
    // out of the file. A viewport of 0, 40, 1280, 720 gives a 1280 x 720 picture read from 40 rows
    // up.
    const std::vector<uint8_t> png = EncodeRgbPng(width, height, ReadFramePixels(view[0], view[1], width, height));
    if (png.empty()) {
        error = path + ": cannot compress the picture";
        return false;
    }
    return WriteFileSafely(path, png, error);
}
