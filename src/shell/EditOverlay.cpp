#include "shell/EditOverlay.h"

#include <cxxabi.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include <imgui.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>

#include "effects/CameraEffect.h"
#include "effects/Effect.h"

namespace {

constexpr float kStatusHeight = 26.0f;
constexpr float kTimelineShare = 0.45f;   // of the window's height
constexpr float kLabelWidth = 150.0f;      // effect names left of the bars
constexpr float kAxisHeight = 18.0f;
constexpr float kRowHeight = 12.0f;
constexpr float kTrackHeight = 46.0f;
constexpr int kCurveSamples = 120;
constexpr float kPanelAlpha = 0.78f;
constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse |
                                         ImGuiWindowFlags_NoFocusOnAppearing;

const ImU32 kBarColour = IM_COL32(90, 110, 150, 255);
const ImU32 kActiveBarColour = IM_COL32(255, 190, 60, 255);
const ImU32 kPlayheadColour = IM_COL32(255, 60, 60, 255);
const ImU32 kLoopColour = IM_COL32(80, 200, 120, 90);
const ImU32 kCurveColour = IM_COL32(120, 200, 255, 255);
const ImU32 kKeyColour = IM_COL32(255, 255, 255, 255);  // also the frame of the picked effect's bar
const ImU32 kAxisColour = IM_COL32(40, 40, 48, 255);

// Demo seconds of a track time in tenths of a second.
double Seconds(float tenths) { return double(tenths) / 10.0; }

}  // namespace

std::string EffectClassName(const TEffect& effect) {
    const char* mangled = typeid(effect).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

TEditOverlay::TEditOverlay(SDL_Window* window, TEffectList* effects) {
    gui_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(gui_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowRounding = 0;
    ImGui_ImplSDL2_InitForOpenGL(window, nullptr);
    ImGui_ImplOpenGL2_Init();
    BuildGroups(effects);
}

TEditOverlay::~TEditOverlay() {
    ImGui::SetCurrentContext(gui_);
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(gui_);
}

void TEditOverlay::ProcessEvent(const SDL_Event& event) {
    ImGui::SetCurrentContext(gui_);
    ImGui_ImplSDL2_ProcessEvent(&event);
    // The mouse as the events place it, in the window's own coordinates. The GUI backend reads it
    // from the global pointer less the window's position, which without a window manager is stale
    // after a move or resize (clicks land where they would have before), and it gives no position
    // at all to a window without focus (no hover, no tooltip, until a click).
    switch (event.type) {
        case SDL_MOUSEMOTION:
            mouseX_ = float(event.motion.x);
            mouseY_ = float(event.motion.y);
            mouseKnown_ = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            mouseX_ = float(event.button.x);
            mouseY_ = float(event.button.y);
            mouseKnown_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_LEAVE) mouseX_ = mouseY_ = -FLT_MAX;
            break;
        default: break;
    }
}

bool TEditOverlay::WantsMouse() const {
    ImGui::SetCurrentContext(gui_);
    return Visible && ImGui::GetIO().WantCaptureMouse;
}

// A scene begins where a run of its cameras begins, and is named for its scenery; what precedes
// the first camera is a group of its own.
void TEditOverlay::BuildGroups(TEffectList* effects) {
    groups_.clear();
    if (!effects) return;
    bool previousWasCamera = false;
    for (int i = 0; i < effects->Count(); ++i) {
        TEffect& effect = effects->Items(i);
        const bool camera = dynamic_cast<TCameraEffect*>(&effect) != nullptr;
        if (groups_.empty() || (camera && !previousWasCamera)) groups_.push_back({effect.Name, {}});
        groups_.back().Effects.push_back(&effect);
        previousWasCamera = camera;
    }
    for (TGroup& group : groups_)
        for (TEffect* effect : group.Effects)
            if (effect->Parent) {
                group.Name = "Scene " + effect->Parent->Name;
                break;
            }
}

TOverlayRequests TEditOverlay::Draw(const TOverlayView& view) {
    TOverlayRequests requests;
    frameMilliseconds_[size_t(frameCursor_)] = view.FrameSeconds * 1000.0f;
    frameCursor_ = (frameCursor_ + 1) % kFrameHistory;
    if (!Visible) return requests;
    ImGui::SetCurrentContext(gui_);
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    if (mouseKnown_) ImGui::GetIO().MousePos = ImVec2(mouseX_, mouseY_);
    ImGui::NewFrame();
    DrawStatus(view);
    DrawTimeline(view, requests);
    // Until an effect is picked on the timeline, the tracks shown are the active camera's.
    if (TEffect* shown = Selected ? Selected : view.ActiveCamera) DrawTracks(*shown, view.DemoTime);
    ImGui::Render();
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    return requests;
}

void TEditOverlay::DrawStatus(const TOverlayView& view) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(display.x, kStatusHeight));
    ImGui::SetNextWindowBgAlpha(kPanelAlpha);
    ImGui::Begin("Status", nullptr, kPanelFlags | ImGuiWindowFlags_NoScrollbar);
    char music[48] = "no music";
    if (view.HasMusicPosition) std::snprintf(music, sizeof music, "order %d row %d", view.Order, view.Row);
    char loop[64] = "no loop";
    if (view.LoopStart >= 0 && view.LoopEnd >= 0)
        std::snprintf(loop, sizeof loop, "loop %.2f-%.2f s %s", view.LoopStart, view.LoopEnd, view.Looping ? "on" : "off");
    else if (view.LoopStart >= 0)
        std::snprintf(loop, sizeof loop, "loop from %.2f s", view.LoopStart);
    else if (view.LoopEnd >= 0)
        std::snprintf(loop, sizeof loop, "loop to %.2f s", view.LoopEnd);
    const float last = frameMilliseconds_[size_t((frameCursor_ + kFrameHistory - 1) % kFrameHistory)];
    ImGui::Text("%.2f s %s | %s | %s | underruns %llu | %.1f fps %.1f ms", view.Time, view.Paused ? "paused" : "playing",
                music, loop, view.UnderrunCount, double(view.FrameRate), double(last));
    ImGui::SameLine();
    ImGui::PlotLines("##frametimes", frameMilliseconds_.data(), kFrameHistory, frameCursor_, nullptr, 0.0f, 50.0f,
                     ImVec2(120, 16));
    ImGui::SameLine();
    ImGui::Text("| %d unsaved %s", view.UnsavedEffects, view.EditMessage.c_str());
    ImGui::End();
    // The session's last message (a loop cleared, a camera save and why it failed) under the
    // status line, left of the tracks.
    if (!view.Notice.empty()) {
        ImGui::SetNextWindowPos(ImVec2(0, kStatusHeight + 4));
        ImGui::SetNextWindowSize(ImVec2(display.x * 0.54f, 0));
        ImGui::SetNextWindowBgAlpha(kPanelAlpha);
        ImGui::Begin("Notice", nullptr, kPanelFlags | ImGuiWindowFlags_NoScrollbar);
        ImGui::TextWrapped("%s", view.Notice.c_str());
        ImGui::End();
    }
}

void TEditOverlay::DrawTimeline(const TOverlayView& view, TOverlayRequests& requests) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float height = std::floor(display.y * kTimelineShare);
    ImGui::SetNextWindowPos(ImVec2(0, display.y - height));
    ImGui::SetNextWindowSize(ImVec2(display.x, height));
    ImGui::SetNextWindowBgAlpha(kPanelAlpha);
    ImGui::Begin("Timeline", nullptr, kPanelFlags | ImGuiWindowFlags_NoScrollbar);

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float axisWidth = std::max(ImGui::GetContentRegionAvail().x - kLabelWidth, 10.0f);
    const float axisLeft = origin.x + kLabelWidth;
    const double end = view.EndSeconds;
    auto xOf = [&](double seconds) { return axisLeft + float(seconds / end) * axisWidth; };

    // The axis: ten-second marks, the loop range, and the place to click or drag to seek.
    ImDrawList* axis = ImGui::GetWindowDrawList();
    ImGui::SetCursorScreenPos(ImVec2(axisLeft, origin.y));
    ImGui::InvisibleButton("axis", ImVec2(axisWidth, kAxisHeight));
    if (ImGui::IsItemActive()) {
        const double seconds = double(ImGui::GetIO().MousePos.x - axisLeft) / axisWidth * end;
        requests.Seek = std::clamp(seconds, 0.0, end);
    }
    axis->AddRectFilled(ImVec2(axisLeft, origin.y), ImVec2(axisLeft + axisWidth, origin.y + kAxisHeight), kAxisColour);
    if (view.LoopStart >= 0 && view.LoopEnd > view.LoopStart)
        axis->AddRectFilled(ImVec2(xOf(view.LoopStart), origin.y), ImVec2(xOf(view.LoopEnd), origin.y + kAxisHeight), kLoopColour);
    for (int second = 0; second <= int(end); second += 10) {
        const float x = xOf(second);
        axis->AddLine(ImVec2(x, origin.y + kAxisHeight - 5), ImVec2(x, origin.y + kAxisHeight), IM_COL32(200, 200, 200, 255));
        if (second % 30 == 0) {
            char label[8];
            std::snprintf(label, sizeof label, "%d", second);
            axis->AddText(ImVec2(x + 2, origin.y), IM_COL32(200, 200, 200, 255), label);
        }
    }
    const float playhead = xOf(view.Time);
    axis->AddLine(ImVec2(playhead, origin.y), ImVec2(playhead, origin.y + kAxisHeight), kPlayheadColour, 2.0f);

    // One row per effect under its scene's heading, in the timeline's order.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + kAxisHeight + 2));
    ImGui::BeginChild("rows", ImVec2(0, 0), false);
    ImDrawList* rows = ImGui::GetWindowDrawList();
    const float now = float(view.Time);
    // The rows follow the playhead: when the first scene with an active effect changes (play
    // moves on, a seek), its heading scrolls to the top.
    int playing = -1;
    for (size_t g = 0; g < groups_.size() && playing < 0; ++g)
        for (const TEffect* effect : groups_[g].Effects)
            if (effect->IsActiveAt(now)) {
                playing = int(g);
                break;
            }
    for (size_t g = 0; g < groups_.size(); ++g) {
        const TGroup& group = groups_[g];
        if (int(g) == playing && playing != scrolledGroup_) {
            ImGui::SetScrollHereY(0.0f);
            scrolledGroup_ = playing;
        }
        ImGui::TextColored(ImVec4(0.6f, 0.9f, 1.0f, 1.0f), "%s", group.Name.c_str());
        for (TEffect* effect : group.Effects) {
            const ImVec2 rowStart = ImGui::GetCursorScreenPos();
            const bool active = effect->IsActiveAt(now);
            rows->AddText(ImGui::GetFont(), kRowHeight - 1, ImVec2(rowStart.x + 8, rowStart.y),
                          active ? kActiveBarColour : IM_COL32(190, 190, 190, 255), effect->Name.c_str());
            const float left = xOf(Seconds(float(effect->StartTime)));
            const float right = std::max(xOf(Seconds(float(effect->EndTime))), left + 2);
            ImGui::SetCursorScreenPos(ImVec2(left, rowStart.y + 1));
            ImGui::PushID(effect);
            if (ImGui::InvisibleButton("bar", ImVec2(right - left, kRowHeight - 2))) Selected = effect;
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("%s\n%s\n%.1f s to %.1f s", effect->Name.c_str(), EffectClassName(*effect).c_str(),
                                  Seconds(float(effect->StartTime)), Seconds(float(effect->EndTime)));
            ImGui::PopID();
            rows->AddRectFilled(ImVec2(left, rowStart.y + 1), ImVec2(right, rowStart.y + kRowHeight - 1),
                                active ? kActiveBarColour : kBarColour);
            if (effect == Selected)
                rows->AddRect(ImVec2(left - 1, rowStart.y), ImVec2(right + 1, rowStart.y + kRowHeight), kKeyColour);
            ImGui::SetCursorScreenPos(ImVec2(rowStart.x, rowStart.y + kRowHeight));
        }
    }
    ImGui::Dummy(ImVec2(1, 1));
    const ImVec2 childMin = ImGui::GetWindowPos();
    rows->AddLine(ImVec2(playhead, childMin.y), ImVec2(playhead, childMin.y + ImGui::GetWindowHeight()), kPlayheadColour, 1.0f);
    ImGui::EndChild();
    ImGui::End();
}

void TEditOverlay::DrawTracks(TEffect& effect, float demoTime) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float top = kStatusHeight + 4;
    const float bottom = display.y - std::floor(display.y * kTimelineShare) - 4;
    if (bottom - top < 40) return;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.55f, top));
    ImGui::SetNextWindowSize(ImVec2(display.x * 0.45f, bottom - top));
    ImGui::SetNextWindowBgAlpha(kPanelAlpha);
    ImGui::Begin("Tracks", nullptr, kPanelFlags);
    ImGui::Text("%s (%s) %.1f-%.1f s", effect.Name.c_str(), EffectClassName(effect).c_str(), Seconds(float(effect.StartTime)),
                Seconds(float(effect.EndTime)));
    const float T = demoTime * 10.0f;
    for (int p = 0; p < effect.Parameters.Count(); ++p) {
        const TEffectParameter& track = effect.Parameters.Items(p);
        const bool inside = T >= track.TrackStart && T <= track.TrackEnd;
        if (inside)
            ImGui::Text("%s = %.3f %s", track.Name.c_str(), double(track.ValueAt(T)), track.ValueUnit.c_str());
        else
            ImGui::Text("%s", track.Name.c_str());
        const ImVec2 box = ImGui::GetCursorScreenPos();
        const float width = ImGui::GetContentRegionAvail().x;
        ImGui::Dummy(ImVec2(width, kTrackHeight));
        ImDrawList* draw = ImGui::GetWindowDrawList();
        draw->AddRectFilled(box, ImVec2(box.x + width, box.y + kTrackHeight), IM_COL32(30, 30, 36, 255));
        const float span = track.TrackEnd - track.TrackStart;
        const float range = track.MaxValue - track.MinValue;
        if (!(span > 0) || range == 0) continue;
        auto yOf = [&](float value) { return box.y + kTrackHeight - 2 - (value - track.MinValue) / range * (kTrackHeight - 4); };
        std::array<ImVec2, kCurveSamples> curve;
        for (int i = 0; i < kCurveSamples; ++i) {
            const float t = track.TrackStart + span * float(i) / float(kCurveSamples - 1);
            curve[size_t(i)] = ImVec2(box.x + width * float(i) / float(kCurveSamples - 1), yOf(track.ValueAt(t)));
        }
        draw->AddPolyline(curve.data(), kCurveSamples, kCurveColour, 0, 1.0f);
        for (int k = 0; k < track.KeyCount; ++k) {
            const float x = box.x + width * track.Keys[size_t(k) + 1].Time / kTrackTimeSpan;
            draw->AddCircleFilled(ImVec2(x, yOf(track.KeyValue(k))), 2.5f, kKeyColour);
        }
        if (inside) {
            const float x = box.x + width * (T - track.TrackStart) / span;
            draw->AddLine(ImVec2(x, box.y), ImVec2(x, box.y + kTrackHeight), kPlayheadColour);
            draw->AddCircleFilled(ImVec2(x, yOf(track.ValueAt(T))), 3.5f, kPlayheadColour);
        }
    }
    ImGui::End();
}
