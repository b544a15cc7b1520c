/*
 * Draws the effect list with its two forms and passes clicks, buttons and keys on to
 * TEffectListActions, which makes the changes. The GUI edits text in char buffers: Show fills them
 * from an effect's files and Take reads them back into strings. The form of the picked effect
 * writes into actions.Edited as it is changed, and its Set buttons apply that. The form for a new
 * effect keeps its names and kind in the panel until its button copies them into actions.New.
 */
#include "shell/EffectListPanel.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "effects/meshes/MeshData.h"
#include "production/Production.h"
#include "assets/Loader.h"
#include "timeline/TimelineEdit.h"

namespace {

constexpr ImGuiWindowFlags kListFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse;
constexpr float kListAlpha = 0.85f;

// The extension is put in lower case first, so "A.PNG" counts like "a.png". The unsigned char
// matters because std::tolower is undefined for negative values.
bool IsAssetFile(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* known : {".jpg", ".jpga", ".png", ".tga", ".bmp", ".md3"})
        if (extension == known) return true;
    return false;
}

}  // namespace

// The compiled-in meshes are listed even when there is no folder to read. An empty dataFolder
// stands for that case.
TAssetNames ListAssetNames(const std::string& dataFolder) {
    TAssetNames names;
    for (const auto& [name, mesh] : RegisteredMeshes()) names.Meshes.push_back(name);
    if (dataFolder.empty()) return names;
    std::error_code code;
    // The forms that take an error code are used so that a missing or unreadable folder ends the
    // loop instead of throwing; names found up to then are kept.
    for (std::filesystem::directory_iterator it(dataFolder, code), end; !code && it != end; it.increment(code))
        if (IsAssetFile(it->path())) names.Files.push_back(it->path().filename().string());
    // A directory is read in no particular order, so the names are sorted for the combo lists.
    std::sort(names.Files.begin(), names.Files.end());
    return names;
}

// The number shown counts from 1, one more than the index. A file that is not set, or a frame
// count of zero, is left out of the line.
std::string EffectListLine(const TTimelineEdit& model, int effect) {
    const TProductionEffect& row = model.Row(effect);
    std::string line = std::to_string(effect + 1) + "  " + row.Name + "  " + EffectKindName(row.Kind);
    if (row.InScene) line += " in-scene";
    const auto field = [&](const char* key, const std::string& value) {
        if (!value.empty()) line += std::string("  ") + key + "=" + value;
    };
    field("mesh", row.Mesh);
    field("model", row.Model);
    field("texture", row.Texture);
    field("picture", row.Picture);
    field("mask", row.Mask);
    if (row.FlipBookFrameCount) line += "  frames=" + std::to_string(row.FlipBookFrameCount);
    return line;
}

// A text too long for the field is cut: of 300 characters the first 255 are kept, and the last
// byte is left for the terminating zero that the GUI and Take need.
void TEffectListPanel::Put(TField& field, const std::string& text) {
    const size_t length = std::min(text.size(), field.size() - 1);
    std::memcpy(field.data(), text.data(), length);
    field[length] = 0;
}

void TEffectListPanel::Show(TFileFields& fields, const TEffectFiles& files) {
    Put(fields.Mesh, files.Mesh);
    Put(fields.Model, files.Model);
    Put(fields.Texture, files.Texture);
    Put(fields.Picture, files.Picture);
    Put(fields.Mask, files.Mask);
    fields.Frames = files.FlipBookFrameCount;
}

void TEffectListPanel::Take(const TFileFields& fields, TEffectFiles& files) {
    // Each buffer is read up to its first zero. The values are given by position, so their order
    // has to follow the members of TEffectFiles.
    files = {fields.Mesh.data(), fields.Model.data(), fields.Texture.data(), fields.Picture.data(),
             fields.Mask.data(), fields.Frames};
}

bool TEffectListPanel::DrawFiles(TFileFields& fields, const TAssetNames& names, const char* id) {
    bool changed = false;
    // Both forms use the same labels, and the id pushed here keeps their widgets apart. PopID has
    // to match it on the way out.
    ImGui::PushID(id);
    const auto file = [&](const char* label, TField& field, const std::vector<std::string>& choices) {
        ImGui::SetNextItemWidth(180);
        // With |= the widget is drawn whatever changed before it; a short-circuiting || would
        // leave out the widgets after the first change.
        changed |= ImGui::InputText(label, field.data(), field.size());
        if (choices.empty()) return;
        ImGui::SameLine();
        ImGui::SetNextItemWidth(24);
        // The part after "##" is not displayed but gives the arrow an id of its own beside the
        // text field. Picking a name overwrites the field, and typing stays possible for names not
        // in the list.
        if (ImGui::BeginCombo((std::string("##") + label).c_str(), nullptr, ImGuiComboFlags_NoPreview)) {
            for (const std::string& choice : choices)
                if (ImGui::Selectable(choice.c_str())) {
                    Put(field, choice);
                    changed = true;
                }
            ImGui::EndCombo();
        }
    };
    file("mesh", fields.Mesh, names.Meshes);
    file("model", fields.Model, names.Files);
    file("texture", fields.Texture, names.Files);
    file("picture", fields.Picture, names.Files);
    file("mask", fields.Mask, names.Files);
    ImGui::SetNextItemWidth(180);
    changed |= ImGui::InputInt("frames", &fields.Frames);
    ImGui::PopID();
    return changed;
}

// D and Delete without Ctrl return false, so the caller can still use them. The page keys count as
// handled even when the pick or the effect is at the end and nothing moves.
bool TEffectListPanel::HandleKey(SDL_Keycode key, uint16_t modifiers, TEffectListActions& actions) {
    const bool shift = (modifiers & KMOD_SHIFT) != 0, ctrl = (modifiers & KMOD_CTRL) != 0;
    switch (key) {
        case SDLK_PAGEUP:
        case SDLK_PAGEDOWN: {
            const int direction = key == SDLK_PAGEUP ? -1 : 1;
            if (shift) actions.Move(direction);
            else actions.PickNext(direction);
            return true;
        }
        case SDLK_d:
            if (!ctrl) return false;
            actions.Duplicate();
            return true;
        case SDLK_DELETE:
            if (!ctrl) return false;
            actions.Delete();
            return true;
        default: return false;
    }
}

void TEffectListPanel::Draw(TEffectListActions& actions, const TTimelineEdit& model, double time, double endSeconds,
                            float top) {
    // The folder is read once and the names kept for the panel's life, so a file added later is
    // not offered, though its name can be typed.
    if (!names_) names_ = ListAssetNames(Loader && !Loader->FromArchive() ? Loader->Path() : std::string());
    const TAssetNames& names = *names_;
    // A click is noted here and handed to Pick after the window is closed, so the click itself
    // does not swap actions.Edited under the forms still to be drawn in this frame.
    int clicked = -1;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(0, top));
    ImGui::SetNextWindowSize(ImVec2(display.x * 0.54f, display.y * 0.5f));
    ImGui::SetNextWindowBgAlpha(kListAlpha);
    ImGui::Begin("Effects", nullptr, kListFlags);
    if (!actions.CanEdit()) {
        ImGui::TextUnformatted("The effect list cannot be changed here (no production to change).");
        // ImGui wants an End for each Begin, on this early way out too.
        ImGui::End();
        return;
    }
    const int picked = actions.Picked();
    ImGui::Text("%d effects in drawing order (F2 hides; PageUp/PageDown pick, with Shift move)", model.EffectCount());
    ImGui::BeginChild("list", ImVec2(0, ImGui::GetContentRegionAvail().y * 0.45f), true);
    for (int e = 0; e < model.EffectCount(); ++e) {
        ImGui::PushID(e);
        if (ImGui::Selectable(EffectListLine(model, e).c_str(), e == picked)) clicked = e;
        // Scrolls only in the frame the list appears; doing it in each frame would hold the user's
        // own scrolling back.
        if (e == picked && ImGui::IsWindowAppearing()) ImGui::SetScrollHereY();
        ImGui::PopID();
    }
    ImGui::EndChild();

    if (ImGui::Button("Up")) actions.Move(-1);
    ImGui::SameLine();
    if (ImGui::Button("Down")) actions.Move(1);
    ImGui::SameLine();
    if (ImGui::Button("Duplicate")) actions.Duplicate();
    ImGui::SameLine();
    if (ImGui::Button("Delete")) actions.Delete();

    if (ImGui::BeginTabBar("forms")) {
        if (picked >= 0 && ImGui::BeginTabItem("Picked")) {
            // The buffers are filled only when another effect is picked. Filling them in each
            // frame would go back to actions.Edited instead of the buffer being typed in.
            if (!shown_ || shownId_ != model.Id(picked)) {
                Show(picked_, actions.Edited.Files);
                shownId_ = model.Id(picked);
                shown_ = true;
            }
            ImGui::Text("%s", model.Effect(picked).Name.c_str());
            if (DrawFiles(picked_, names, "picked")) Take(picked_, actions.Edited.Files);
            if (ImGui::Button("Set files")) actions.ApplyFiles();
            // The widget reads and writes three floats from the address of X, so the components
            // have to lie next to each other in memory.
            ImGui::InputFloat3("position", &actions.Edited.Placement.Position.X);
            ImGui::InputFloat3("rotation", &actions.Edited.Placement.Rotation.X);
            ImGui::InputFloat3("scale", &actions.Edited.Placement.Scale.X);
            if (ImGui::Button("Set placement")) actions.ApplyPlacement();
            if (model.Row(picked).Kind == TEffectKind::Scenery) {
                ImGui::InputFloat("fog", &actions.Edited.Fog, 0.01f, 0.1f, "%.3f");
                if (ImGui::Button("Set fog")) actions.ApplyFog();
            }
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("New")) {
            // newKind_ is both the index into this table and, when adding, the value cast to
            // TEffectKind, so the table has to be in the order of the enum.
            const char* preview = kEffectKindNames[newKind_].Name;
            if (ImGui::BeginCombo("kind", preview)) {
                for (int k = 0; k < kEffectKindCount; ++k)
                    if (ImGui::Selectable(kEffectKindNames[k].Name, k == newKind_)) newKind_ = k;
                ImGui::EndCombo();
            }
            ImGui::InputText("name", newName_.data(), newName_.size());
            ImGui::Checkbox("in the scene before it", &actions.New.InScene);
            DrawFiles(new_, names, "new");
            if (ImGui::Button("Add at the playhead")) {
                // The buffers are copied only on this press and are not cleared, so a refused
                // effect can be corrected and a similar one added next.
                actions.New.Kind = TEffectKind(newKind_);
                actions.New.Name = newName_.data();
                Take(new_, actions.New.Files);
                actions.Add(time, endSeconds);
            }
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    ImGui::End();
    if (clicked >= 0) actions.Pick(clicked);
}
