#pragma once
// The overlay's effect list (F2): the production's effects in drawing order with their kind and
// files, the picked one's files, placement and fog to change, and a form for a new effect, drawn
// with the GUI; what its buttons do is TEffectListActions'.
//
// Threads: GUI thread only, inside the overlay's GUI frame.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/EffectListActions.h"

class TTimelineEdit;

// The names a file field may take: the compiled-in meshes, and the pictures and models of the data
// folder (empty in archive mode, where the names are typed).
struct TAssetNames {
    std::vector<std::string> Meshes;
    std::vector<std::string> Files;
};
TAssetNames ListAssetNames(const std::string& dataFolder);

// One line of the list: "5  strand  scenery  mesh=strand fog=0.3".
std::string EffectListLine(const TTimelineEdit& model, int effect);

class TEffectListPanel {
public:
    // Draws the panel at the overlay's left, from `top` down; `time` is the playhead (a new effect
    // starts there) and `endSeconds` the production's end. A click in the list picks an effect.
    void Draw(TEffectListActions& actions, const TTimelineEdit& model, double time, double endSeconds, float top);
    // The list's keys while it is shown: PageUp / PageDown pick the effect before / after, with Shift
    // they move the picked one; Ctrl+D duplicates it, Ctrl+Delete deletes it. Returns whether the key
    // was one of them.
    static bool HandleKey(SDL_Keycode key, uint16_t modifiers, TEffectListActions& actions);

private:
    // The text fields of the GUI, as char buffers it edits in place.
    using TField = std::array<char, 256>;
    struct TFileFields {
        TField Mesh{}, Model{}, Texture{}, Picture{}, Mask{};
        int Frames = 0;
    };
    static void Put(TField& field, const std::string& text);
    static void Take(const TFileFields& fields, TEffectFiles& files);
    static void Show(TFileFields& fields, const TEffectFiles& files);
    bool DrawFiles(TFileFields& fields, const TAssetNames& names, const char* id);

    std::optional<TAssetNames> names_;  // read when the panel is first drawn
    TFileFields picked_;
    TFileFields new_;
    TField newName_{};
    int newKind_ = int(TEffectKind::Picture);
    TEffectId shownId_ = 0;  // the effect picked_ shows
    bool shown_ = false;
};
