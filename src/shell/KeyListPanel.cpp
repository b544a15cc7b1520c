/*
 * Draws one ImGui window with a table row for each key of the selected track, reading the track
 * afresh every frame. Nothing is edited here directly: a click or a confirmed field becomes a call
 * on the overlay's actions, with the key numbered from 0. When editing is not allowed the fields
 * turn read-only, while picking a key still works.
 */
#include "shell/KeyListPanel.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>

#include <imgui.h>

#include "effects/Effect.h"
#include "shell/OverlayActions.h"

namespace {

constexpr ImGuiWindowFlags kListFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse |
                                        ImGuiWindowFlags_NoFocusOnAppearing;
constexpr float kListAlpha = 0.78f;

}  // namespace

void TKeyListPanel::Draw(const TEffect& effect, TOverlayActions& actions, float top, float width, float bottom) {
    const int trackNumber = actions.Track();
    // Leaves before Begin, so no End is owed; a strip less than 40 high is not worth a window.
    if (trackNumber < 0 || trackNumber >= effect.Parameters.Count() || bottom - top < 40) return;
    const TEffectParameter& track = effect.Parameters.Items(trackNumber);
    ImGui::SetNextWindowPos(ImVec2(0, top));
    ImGui::SetNextWindowSize(ImVec2(width, bottom - top));
    ImGui::SetNextWindowBgAlpha(kListAlpha);
    ImGui::Begin("Keys", nullptr, kListFlags);
    // Clamped because the count bounds the reads from the track's key array below.
    const int count = std::clamp(int(track.KeyCount), 0, kMaxKeyCount);
    ImGui::Text("%s: %d key%s, %g to %g %s", track.Name.c_str(), count, count == 1 ? "" : "s", double(track.MinValue),
                double(track.MaxValue), track.ValueUnit.c_str());
    const bool editable = actions.Editable();
    // EndTable may be called only when BeginTable returned true, hence its place inside this
    // block; End below is due in either case.
    if (count > 0 && ImGui::BeginTable("keys", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp)) {
        ImGui::TableSetupColumn("key", ImGuiTableColumnFlags_WidthFixed, 34);
        ImGui::TableSetupColumn("time (s)");
        ImGui::TableSetupColumn("value");
        ImGui::TableHeadersRow();
        const ImGuiInputTextFlags flags =
            ImGuiInputTextFlags_EnterReturnsTrue | (editable ? 0 : ImGuiInputTextFlags_ReadOnly);
        for (int k = 0; k < count; ++k) {
            // The fields carry the same labels in every row; the pushed row number keeps their
            // ImGui identities apart.
            ImGui::PushID(k);
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::AlignTextToFramePadding();
            char number[16];
            std::snprintf(number, sizeof number, "%d", k + 1);  // counted from 1, as the socket counts keys
            if (ImGui::Selectable(number, actions.Selection().Contains(trackNumber, k) || actions.Key() == k))
                actions.SelectKey(trackNumber, k);
            // Each field shows the key as it is; what is typed is kept by the field until Enter.
            ImGui::TableNextColumn();
            // Keys are stored from slot 1, so key 0 is Keys[1]. KeyValue below takes the number
            // from 0.
            double seconds = track.SecondsAt(track.Keys[size_t(k) + 1].Time);
            // A tiny negative width makes the field reach the right edge of its cell.
            ImGui::SetNextItemWidth(-FLT_MIN);
            if (ImGui::InputDouble("##time", &seconds, 0, 0, "%.4f", flags)) actions.SetKeyTime(trackNumber, k, seconds);
            ImGui::TableNextColumn();
            float value = track.KeyValue(k);
            ImGui::SetNextItemWidth(-FLT_MIN);
            if (ImGui::InputFloat("##value", &value, 0, 0, "%.6g", flags)) actions.SetKeyValue(trackNumber, k, value);
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    ImGui::End();
}
