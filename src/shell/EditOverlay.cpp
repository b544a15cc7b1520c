#include "shell/EditOverlay.h"

#include <cxxabi.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <utility>

#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

#include "effects/CameraEffect.h"
#include "effects/Effect.h"
#include "shell/BookmarkActions.h"
#include "shell/EditCommands.h"
#include "shell/GuiDrawing.h"
#include "shell/SongStrip.h"

namespace {

constexpr float kStatusHeight = 26.0f;
constexpr float kTimelineShare = 0.45f;   // of the window's height
constexpr float kLabelWidth = 150.0f;      // effect names left of the bars
constexpr float kAxisHeight = 18.0f;
constexpr float kRowHeight = 12.0f;
constexpr float kWaveHeight = 22.0f;
constexpr float kBarGrab = 4.0f;     // pixels either side of a bar's end that grab it
constexpr float kKeyGrab = 6.0f;     // pixels round a key's dot that hit it
constexpr float kGridSpacing = 4.0f; // the closest grid lines are drawn
constexpr float kTrackHeight = 46.0f;
constexpr float kKeyListTop = 64.0f;    // below the status line, under the notice
constexpr float kKeyListWidth = 330.0f;
constexpr float kBandMinimum = 3.0f;    // pixels the mouse moves before a press beside the keys is a band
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
const ImU32 kBoundColour = IM_COL32(150, 150, 165, 255);  // the values at a curve box's top and bottom
const ImU32 kKeyColour = IM_COL32(255, 255, 255, 255);  // also the frame of the picked effect's bar
const ImU32 kAxisColour = IM_COL32(40, 40, 48, 255);
const ImU32 kSelectedKeyColour = IM_COL32(255, 200, 40, 255);
const ImU32 kRowLineColour = IM_COL32(255, 255, 255, 22);
const ImU32 kBeatLineColour = IM_COL32(255, 255, 255, 60);
const ImU32 kWaveColour = IM_COL32(110, 190, 130, 255);
const ImU32 kRefusalColour = IM_COL32(255, 120, 100, 255);
const ImU32 kBandColour = IM_COL32(255, 200, 40, 200);
const ImU32 kBandFillColour = IM_COL32(255, 200, 40, 40);

const ImU32 kBookmarkColour = IM_COL32(250, 120, 230, 255);
const ImU32 kBookmarkLineColour = IM_COL32(250, 120, 230, 120);

// A notch of Ctrl+wheel shows this much less (or more) of an axis.
constexpr double kZoomPerNotch = 1.25;
// The closest zoom: a fifth of a second across a view, so keys a tenth of a second apart sit half
// a view apart.
constexpr double kMinShownSeconds = 0.2;
constexpr float kMarkSpacing = 40.0f;   // pixels between the time axis's marks, at least
constexpr float kLabelSpacing = 120.0f; // and between its labels

// The GUI's number of an SDL mouse button (left 0, right 1, middle 2); -1 for the others.
int GuiButton(uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

// Demo seconds of a track time in tenths of a second.
double TenthsToSeconds(float tenths) { return double(tenths) / 10.0; }

}  // namespace

// typeid on a reference to a polymorphic object yields the dynamic type, so the derived effect's
// name comes out, not TEffect's. __cxa_demangle returns a malloc'ed buffer, hence the std::free
// deleter; if it fails, the mangled name is returned instead.
std::string EffectClassName(const TEffect& effect) {
    const char* mangled = typeid(effect).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

TEditOverlay::TEditOverlay(SDL_Window* window, const TEffectList* effects) {
    gui_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(gui_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowRounding = 0;
    ImGui_ImplSDL2_InitForOpenGL(window, nullptr);
    GuiDrawingInit();
    effects_ = effects;
    BuildGroups(effects);
}

TEditOverlay::~TEditOverlay() {
    ImGui::SetCurrentContext(gui_);
    GuiDrawingShutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(gui_);
}

void TEditOverlay::ProcessEvent(const SDL_Event& event) {
    ImGui::SetCurrentContext(gui_);
    // Ctrl+wheel zooms the view under the pointer: the GUI never sees it, so it neither scrolls a
    // panel nor nudges the key under the pointer with it.
    if (event.type == SDL_MOUSEWHEEL && (SDL_GetModState() & KMOD_CTRL) != 0) {
        const int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        zoomNotches_ += float(notches);
        zoomX_ = mouseX_;
        zoomY_ = mouseY_;
        return;
    }
    // The middle button drags the view it was pressed on.
    if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_MIDDLE) {
        panned_ = TPanned::Pending;
        panStartX_ = float(event.button.x);
        panStartY_ = float(event.button.y);
        panPixels_ = 0;
    } else if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_MIDDLE) {
        if (panned_ != TPanned::None) panPixels_ += float(event.button.x) - mouseX_;
    } else if (event.type == SDL_MOUSEMOTION && panned_ != TPanned::None) {
        panPixels_ += float(event.motion.x) - mouseX_;
    }
    // The system's double-click, counted by SDL: a slow frame may hold both clicks of a double-click,
    // and the GUI then sees one press.
    if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT && event.button.clicks >= 2) {
        doubleClick_ = true;
        doubleClickX_ = float(event.button.x);
        doubleClickY_ = float(event.button.y);
    }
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
            if (const int button = GuiButton(event.button.button); button >= 0)
                buttonHeld_[size_t(button)] = event.type == SDL_MOUSEBUTTONDOWN;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_LEAVE) mouseX_ = mouseY_ = -FLT_MAX;
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) buttonHeld_.fill(false);
            break;
        default: break;
    }
}

// WantCaptureMouse is worked out in ImGui's NewFrame, so it describes the last drawn frame. A
// hidden overlay draws no frames and the flag would go stale, hence the test of Visible.
bool TEditOverlay::WantsMouse() const {
    ImGui::SetCurrentContext(gui_);
    return Visible && ImGui::GetIO().WantCaptureMouse;
}

// A scene begins where a run of its cameras begins, and is named for its scenery; what precedes
// the first camera is a group of its own.
// The effect list edited (an effect added, deleted, moved or made again): the bars are grouped
// afresh, and a pick that is gone is dropped before anything reads it.
bool TEditOverlay::GroupsStale() const {
    if (!effects_) return false;
    int at = 0;
    for (const TGroup& group : groups_)
        for (const TEffect* effect : group.Effects)
            if (at >= effects_->Count() || &effects_->Items(at++) != effect) return true;
    return at != effects_->Count();
}

void TEditOverlay::BuildGroups(const TEffectList* effects) {
    groups_.clear();
    if (!effects) return;
    bool previousWasCamera = false;
    for (int i = 0; i < effects->Count(); ++i) {
        const TEffect& effect = effects->Items(i);
        const bool camera = dynamic_cast<const TCameraEffect*>(&effect) != nullptr;
        if (groups_.empty() || (camera && !previousWasCamera)) groups_.push_back({effect.Name, {}});
        groups_.back().Effects.push_back(&effect);
        previousWasCamera = camera;
    }
    for (TGroup& group : groups_)
        for (const TEffect* effect : group.Effects)
            if (effect->Parent) {
                group.Name = "Scene " + effect->Parent->Name;
                break;
            }
}

TOverlayRequests TEditOverlay::Draw(const TOverlayView& view) {
    TOverlayRequests requests;
    frameMilliseconds_[size_t(frameCursor_)] = view.FrameSeconds * 1000.0f;
    frameCursor_ = (frameCursor_ + 1) % kFrameHistory;
    if (GroupsStale()) {
        BuildGroups(effects_);
        bool selectedThere = false;
        for (int i = 0; effects_ && i < effects_->Count(); ++i) selectedThere |= &effects_->Items(i) == Selected;
        if (!selectedThere) Selected = nullptr;
    }
    listActions_.Begin(view.Edits);
    if (listVisible_) {
        // An effect picked in the list shows its tracks.
        const int picked = listActions_.Picked();
        const TEffect* now = effects_ && picked >= 0 && picked < effects_->Count() ? &effects_->Items(picked) : nullptr;
        if (now != listPicked_ && now) Selected = now;
        listPicked_ = now;
    }
    const TEffect* shown = Selected ? Selected : view.ActiveCamera;
    actions_.Begin(view.Edits, shown);
    // Keys pressed while the overlay was hidden act all the same: the selection is still there.
    if (std::exchange(insertPending_, false)) actions_.InsertKey(view.Time);
    if (std::exchange(deletePending_, false)) actions_.DeleteKey();
    if (std::exchange(copyPending_, false)) actions_.CopyKeys();
    if (std::exchange(cutPending_, false)) actions_.CutKeys();
    if (std::exchange(pastePending_, false)) requests.Refusal = actions_.PasteKeys(view.Time);
    for (const TNudge& nudge : std::exchange(nudges_, {})) {
        if (nudge.Time)
            actions_.NudgeTime(nudge.Steps, rows_);
        else
            actions_.NudgeValue(nudge.Steps, nudge.Size);
    }
    MoveViews(view, shown, requests);
    if (!Visible) return requests;
    ImGui::SetCurrentContext(gui_);
    GuiDrawingNewFrame();
    ImGui_ImplSDL2_NewFrame();
    if (mouseKnown_) ImGui::GetIO().MousePos = ImVec2(mouseX_, mouseY_);
    // A button held since its press event is held, whatever the device's state says (the backend
    // keeps a press and release within one frame as a click).
    for (int button = 0; button < kMouseButtonCount; ++button)
        if (buttonHeld_[size_t(button)]) ImGui::GetIO().MouseDown[button] = true;
    ImGui::NewFrame();
    DrawStatus(view);
    DrawTimeline(view, requests);
    if (listVisible_ && view.Edits)
        listPanel_.Draw(listActions_, view.Edits->Model(), view.Time, view.EndSeconds, kStatusHeight + 4);
    // Until an effect is picked on the timeline, the tracks shown are the active camera's.
    if (shown) DrawTracks(*shown, view);
    if (shown && keyList_.Visible) {
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        keyList_.Draw(*shown, actions_, kStatusHeight + kKeyListTop, std::min(kKeyListWidth, display.x * 0.3f),
                      display.y - std::floor(display.y * kTimelineShare) - 4);
    }
    DrawBookmarkName(view);
    DrawPrompt(view, requests);
    doubleClick_ = false;
    ImGui::Render();
    GuiDrawingRender(ImGui::GetDrawData());
    return requests;
}

bool TEditOverlay::HandleKey(SDL_Keycode key, uint16_t modifiers) {
    ImGui::SetCurrentContext(gui_);
    // Enter sets the typed value: taken from the key itself, as a slow frame can hold its press and
    // release together and the GUI would miss it.
    if (actions_.ValueOpen() && (key == SDLK_RETURN || key == SDLK_KP_ENTER)) {
        commitValue_ = true;
        return true;
    }
    if (nameSeconds_ >= 0 && (key == SDLK_RETURN || key == SDLK_KP_ENTER)) {
        commitName_ = true;
        return true;
    }
    // Typed into the value field, all but Ctrl+S: saving is not typing, and a user who saves with the
    // field open expects the edits made so far on disk.
    if (ImGui::GetIO().WantTextInput) return !(key == SDLK_s && (modifiers & KMOD_CTRL) != 0);
    if (actions_.Asking()) {  // the prompt's keys: S saves, D discards (Escape goes back)
        if (key == SDLK_s) actions_.Choose(TPromptChoice::Save);
        if (key == SDLK_d) actions_.Choose(TPromptChoice::Discard);
        return key != SDLK_ESCAPE;
    }
    if ((modifiers & KMOD_ALT) != 0 && (key == SDLK_UP || key == SDLK_DOWN || key == SDLK_LEFT || key == SDLK_RIGHT)) {
        const TNudgeSize size = (modifiers & KMOD_CTRL) != 0    ? TNudgeSize::Large
                                : (modifiers & KMOD_SHIFT) != 0 ? TNudgeSize::Medium
                                                                : TNudgeSize::Small;
        const bool time = key == SDLK_LEFT || key == SDLK_RIGHT;
        nudges_.push_back({time, key == SDLK_UP || key == SDLK_RIGHT ? 1 : -1, size});
        return true;
    }
    // The effect list, while shown, has first claim on its keys (Page Up/Down pick an effect there).
    if (key == SDLK_F2) {
        listVisible_ = !listVisible_;
        return true;
    }
    if (listVisible_ && TEffectListPanel::HandleKey(key, modifiers, listActions_)) return true;
    if ((modifiers & KMOD_CTRL) != 0 && (key == SDLK_c || key == SDLK_x || key == SDLK_v)) {
        (key == SDLK_c ? copyPending_ : key == SDLK_x ? cutPending_ : pastePending_) = true;
        return true;
    }
    if (key == SDLK_k && (modifiers & (KMOD_CTRL | KMOD_ALT)) == 0) {
        keyList_.Visible = !keyList_.Visible;
        return true;
    }
    if ((modifiers & KMOD_CTRL) != 0 && (key == SDLK_LEFT || key == SDLK_RIGHT)) {
        keyJump_ = key == SDLK_RIGHT ? 1 : -1;
        return true;
    }
    if ((modifiers & (KMOD_CTRL | KMOD_ALT)) == 0) {
        const bool shift = (modifiers & KMOD_SHIFT) != 0;
        switch (key) {
            case SDLK_b: (shift ? deleteBookmark_ : setBookmark_) = true; return true;
            case SDLK_PAGEDOWN: bookmarkJump_ = 1; return true;
            case SDLK_PAGEUP: bookmarkJump_ = -1; return true;
            case SDLK_f: (shift ? fitAll_ : fitEffect_) = true; return true;
            default: break;
        }
    }
    switch (key) {
        case SDLK_INSERT:
        case SDLK_i: insertPending_ = true; return true;
        case SDLK_DELETE: deletePending_ = true; return true;
        default: return false;
    }
}

bool TEditOverlay::AskBeforeClosing() {
    if (nameSeconds_ >= 0) {  // Escape leaves the name as it was
        nameSeconds_ = -1;
        return true;
    }
    if (!actions_.AskBeforeClosing()) return false;
    if (actions_.Asking()) Visible = true;
    return true;
}

bool TEditOverlay::Typing() const {
    ImGui::SetCurrentContext(gui_);
    return Visible && !actions_.ValueOpen() && ImGui::GetIO().WantTextInput;
}

bool TEditOverlay::WaveformArrived() const { return Visible && peaks_ && !peaksDrawn_ && peaks_->Ready(); }

void TEditOverlay::SetSong(std::vector<TRowMark> rows, const std::string& modulePath, double seconds) {
    rows_ = std::move(rows);
    peaks_.reset();
    peaksDrawn_ = false;
    if (!modulePath.empty()) peaks_ = std::make_unique<TSongPeaks>(modulePath, seconds);
}

void TEditOverlay::MoveViews(const TOverlayView& view, const TEffect* shown, TOverlayRequests& requests) {
    const double end = view.EndSeconds > 0 ? view.EndSeconds : 1;
    // The first frame, or a production of another length: all of it.
    if (end != shownEnd_) {
        shownEnd_ = end;
        timeShown_ = {0, end};
    }
    if (shown != curveEffect_) {
        curveEffect_ = shown;
        curveShown_ = {0, kTrackTimeSpan};
    }
    const double curveMinimum = std::min(double(kTrackTimeSpan), kMinShownSeconds * 10 / double(curveSpanTenths_) * kTrackTimeSpan);
    const TTimeAxis axis{timelineArea_.Left, timelineArea_.Right - timelineArea_.Left, timeShown_};
    TTrackBox curves;
    curves.Left = curveArea_.Left;
    curves.Width = curveArea_.Right - curveArea_.Left;
    curves.FromTime = float(curveShown_.From);
    curves.ToTime = float(curveShown_.To);

    if (zoomNotches_ != 0) {
        const double factor = std::pow(kZoomPerNotch, double(zoomNotches_));
        if (timelineArea_.Holds(zoomX_, zoomY_))
            timeShown_ = ZoomAbout(timeShown_, XToSeconds(axis, zoomX_), factor, 0, end, kMinShownSeconds);
        else if (curveArea_.Holds(zoomX_, zoomY_))
            curveShown_ = ZoomAbout(curveShown_, XToKeyTime(curves, zoomX_), factor, 0, kTrackTimeSpan, curveMinimum);
        zoomNotches_ = 0;
    }
    if (panned_ == TPanned::Pending)
        panned_ = timelineArea_.Holds(panStartX_, panStartY_) ? TPanned::Timeline
                  : curveArea_.Holds(panStartX_, panStartY_)  ? TPanned::Curves
                                                              : TPanned::None;
    // Dragged right, the view shows what was left of it.
    if (panned_ == TPanned::Timeline && axis.Width > 0)
        timeShown_ = PanBy(timeShown_, -double(panPixels_) / axis.Width * (timeShown_.To - timeShown_.From), 0, end);
    if (panned_ == TPanned::Curves && curves.Width > 0)
        curveShown_ = PanBy(curveShown_, -double(panPixels_) / curves.Width * (curveShown_.To - curveShown_.From), 0,
                            kTrackTimeSpan);
    panPixels_ = 0;
    if (panned_ != TPanned::Pending && !buttonHeld_[2]) panned_ = TPanned::None;

    if (std::exchange(fitAll_, false)) {
        timeShown_ = {0, end};
        curveShown_ = {0, kTrackTimeSpan};
    }
    if (std::exchange(fitEffect_, false) && shown) {
        timeShown_ = FitSpan(TenthsToSeconds(float(shown->StartTime)), TenthsToSeconds(float(shown->EndTime)), 0, end,
                             kMinShownSeconds);
        curveShown_ = {0, kTrackTimeSpan};
    }

    // The jumps: the playhead to the next or previous bookmark, or key of the selected track (which
    // the key then is), and the views along with it when it left them.
    std::optional<double> jump;
    if (const int direction = std::exchange(bookmarkJump_, 0); direction != 0 && view.Bookmarks)
        jump = view.Bookmarks->Jump(view.Time, direction);
    if (const int direction = std::exchange(keyJump_, 0);
        direction != 0 && shown && actions_.Track() >= 0 && actions_.Track() < shown->Parameters.Count()) {
        const TEffectParameter& track = shown->Parameters.Items(actions_.Track());
        int key = -1;
        if (const std::optional<double> at = AdjacentKeySeconds(track, view.Time, direction, &key)) {
            jump = at;
            actions_.SelectKey(actions_.Track(), key);
            const double position = track.Keys[size_t(key) + 1].Time;
            if (position < curveShown_.From || position > curveShown_.To)
                curveShown_ = PanBy(curveShown_, position - (curveShown_.From + curveShown_.To) / 2, 0, kTrackTimeSpan);
        }
    }
    if (jump) {
        requests.Seek = *jump;
        if (*jump < timeShown_.From || *jump > timeShown_.To)
            timeShown_ = PanBy(timeShown_, *jump - (timeShown_.From + timeShown_.To) / 2, 0, end);
    }

    // B: a bookmark at the playhead, or the one there, opened for its name; Shift+B deletes it.
    if (!view.Bookmarks) {
        setBookmark_ = deleteBookmark_ = false;
        nameSeconds_ = -1;
        return;
    }
    TBookmarkActions& marks = *view.Bookmarks;
    if (std::exchange(setBookmark_, false)) {
        int index = marks.List().At(view.Time);
        if (index < 0) index = marks.Set(view.Time).Index;
        if (index >= 0) {
            const TBookmark& bookmark = marks.List().Items()[size_t(index)];
            nameSeconds_ = bookmark.Seconds();
            nameText_.fill(0);
            bookmark.Name.copy(nameText_.data(), nameText_.size() - 1);
            focusName_ = true;
        }
    }
    if (std::exchange(deleteBookmark_, false)) {
        const int index = marks.List().At(view.Time);
        if (index >= 0 && marks.Delete(index).Ok && marks.List().At(nameSeconds_) < 0) nameSeconds_ = -1;
    }
}

void TEditOverlay::DrawBookmarkName(const TOverlayView& view) {
    if (nameSeconds_ < 0 || !view.Bookmarks) return;
    TBookmarkActions& marks = *view.Bookmarks;
    const int index = marks.List().At(nameSeconds_);
    if (index < 0) {  // deleted meanwhile (the socket)
        nameSeconds_ = -1;
        return;
    }
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(0, display.y - std::floor(display.y * kTimelineShare) - 34));
    ImGui::SetNextWindowSize(ImVec2(display.x * 0.54f, 0));
    ImGui::SetNextWindowBgAlpha(0.95f);
    ImGui::Begin("Bookmark", nullptr, kPanelFlags | ImGuiWindowFlags_NoScrollbar);
    ImGui::Text("Bookmark at %.3f s:", nameSeconds_);
    ImGui::SameLine();
    if (focusName_) {
        ImGui::SetKeyboardFocusHere();
        focusName_ = false;
    }
    ImGui::SetNextItemWidth(display.x * 0.25f);
    ImGui::InputText("##bookmark", nameText_.data(), nameText_.size(), ImGuiInputTextFlags_AutoSelectAll);
    ImGui::SameLine();
    ImGui::TextUnformatted("Enter names it, Escape leaves");
    ImGui::End();
    if (std::exchange(commitName_, false)) {
        const std::string name = nameText_.data();
        // A refused name keeps the field open; the status line says why.
        if (name == marks.List().Items()[size_t(index)].Name || marks.Rename(index, name).Ok) nameSeconds_ = -1;
    }
}

int TEditOverlay::ModelIndex(const TOverlayView& view, const TEffect* effect) const {
    return view.Edits ? view.Edits->Model().IndexOf(effect) : -1;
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
    char unsaved[32] = "";
    if (view.Edits) std::snprintf(unsaved, sizeof unsaved, " | unsaved %d", view.Unsaved);
    const float last = frameMilliseconds_[size_t((frameCursor_ + kFrameHistory - 1) % kFrameHistory)];
    ImGui::Text("%.2f s %s%s | %s | %s | underruns %llu | %.1f fps %.1f ms", view.Time, view.Paused ? "paused" : "playing",
                unsaved, music, loop, view.UnderrunCount, double(view.FrameRate), double(last));
    ImGui::SameLine();
    ImGui::PlotLines("##frametimes", frameMilliseconds_.data(), kFrameHistory, frameCursor_, nullptr, 0.0f, 50.0f,
                     ImVec2(120, 16));
    if (!view.Message.empty()) {
        ImGui::SameLine();
        ImGui::PushStyleColor(ImGuiCol_Text, view.MessageIsRefusal ? kRefusalColour : IM_COL32(230, 230, 160, 255));
        ImGui::TextUnformatted(view.Message.c_str());
        ImGui::PopStyleColor();
    }
    // The bookmarks' last change, or why their file was not read.
    if (view.Bookmarks && !view.Bookmarks->Message().empty()) {
        ImGui::SameLine();
        ImGui::TextColored(ImVec4(0.98f, 0.6f, 0.9f, 1.0f), "%s", view.Bookmarks->Message().c_str());
    }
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

void TEditOverlay::DrawRowGrid(ImDrawList* draw, float left, float top, float width, float height, double from,
                               double to) {
    // Written as negated comparisons so that a NaN is turned away along with an empty or reversed
    // range; the scale below divides by that range.
    if (rows_.empty() || !(to > from) || !(width > 0)) return;
    auto first = std::lower_bound(rows_.begin(), rows_.end(), from,
                                  [](const TRowMark& mark, double s) { return mark.Seconds < s; });
    auto last = std::upper_bound(first, rows_.end(), to, [](double s, const TRowMark& mark) { return s < mark.Seconds; });
    const auto rowCount = std::distance(first, last);
    if (rowCount == 0) return;
    const auto beatCount = std::count_if(first, last, [](const TRowMark& mark) { return mark.Beat; });
    const auto patternCount = std::count_if(first, last, [](const TRowMark& mark) { return mark.Pattern; });
    // The finest grid that leaves room between its lines: rows, else beats, else patterns.
    const bool rows = width / float(rowCount) >= kGridSpacing;
    const bool beats = beatCount > 0 && width / float(beatCount) >= kGridSpacing;
    const bool patterns = patternCount > 0 && width / float(patternCount) >= kGridSpacing;
    if (!rows && !beats && !patterns) return;
    const double scale = double(width) / (to - from);
    for (auto mark = first; mark != last; ++mark) {
        // Without the beats' grid, just the pattern starts count as coarse. When the rows fit,
        // every mark is drawn and this choice has no effect; the beats among them are then picked
        // out by the brighter colour.
        const bool coarse = beats ? mark->Beat : mark->Pattern;
        if (!rows && !coarse) continue;
        const float x = left + float((mark->Seconds - from) * scale);
        draw->AddLine(ImVec2(x, top), ImVec2(x, top + height), rows && !mark->Beat ? kRowLineColour : kBeatLineColour);
    }
}

void TEditOverlay::DrawSongStrip(ImDrawList* draw, float left, float top, float width, double from, double to) {
    draw->AddRectFilled(ImVec2(left, top), ImVec2(left + width, top + kWaveHeight), IM_COL32(20, 24, 22, 255));
    if (!peaks_ || !peaks_->Ready()) {
        if (peaks_) draw->AddText(ImVec2(left + 4, top + 3), IM_COL32(140, 140, 140, 255), "rendering the waveform...");
        return;
    }
    peaksDrawn_ = true;
    const std::vector<float>& peaks = peaks_->Peaks();
    if (peaks.empty() || !(to > from) || from < 0) return;
    const float middle = top + kWaveHeight / 2;
    const double perPixel = (to - from) / double(width) * kPeaksPerSecond;
    const double first = from * kPeaksPerSecond;
    for (int column = 0; column < int(width); ++column) {
        const auto begin = size_t(first + double(column) * perPixel);
        const auto stop = std::max(begin + 1, size_t(first + double(column + 1) * perPixel));
        if (begin >= peaks.size()) break;
        const float peak = *std::max_element(peaks.begin() + long(begin), peaks.begin() + long(std::min(stop, peaks.size())));
        const float half = std::max(peak * (kWaveHeight / 2 - 1), 0.5f);
        draw->AddLine(ImVec2(left + float(column) + 0.5f, middle - half), ImVec2(left + float(column) + 0.5f, middle + half),
                      kWaveColour);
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
    // The one mapping of seconds to pixels that everything on the timeline is drawn and picked by.
    const TTimeAxis time{axisLeft, axisWidth, timeShown_};
    const double from = timeShown_.From, to = timeShown_.To;
    auto xOf = [&](double seconds) { return SecondsToX(time, seconds); };
    auto secondsAt = [&](float x) { return XToSeconds(time, x); };
    timelineArea_ = {axisLeft, display.y - height, axisLeft + axisWidth, display.y};

    // The axis: marks and labels as close as there is room for, the loop range, the bookmarks, and
    // the place to click or drag to seek.
    ImDrawList* axis = ImGui::GetWindowDrawList();
    ImGui::SetCursorScreenPos(ImVec2(axisLeft, origin.y));
    ImGui::InvisibleButton("axis", ImVec2(axisWidth, kAxisHeight));
    if (ImGui::IsItemActive()) requests.Seek = secondsAt(ImGui::GetIO().MousePos.x);
    const bool axisHovered = ImGui::IsItemHovered();
    axis->PushClipRect(ImVec2(axisLeft, origin.y), ImVec2(axisLeft + axisWidth, origin.y + kAxisHeight + kWaveHeight), true);
    axis->AddRectFilled(ImVec2(axisLeft, origin.y), ImVec2(axisLeft + axisWidth, origin.y + kAxisHeight), kAxisColour);
    if (view.LoopStart >= 0 && view.LoopEnd > view.LoopStart)
        axis->AddRectFilled(ImVec2(xOf(view.LoopStart), origin.y), ImVec2(xOf(view.LoopEnd), origin.y + kAxisHeight), kLoopColour);
    const double secondsPerPixel = (to - from) / double(axisWidth);
    const double markStep = MarkStepSeconds(secondsPerPixel, kMarkSpacing);
    const double labelStep = MarkStepSeconds(secondsPerPixel, kLabelSpacing);
    for (double mark = std::ceil(from / markStep - 1e-9) * markStep; mark <= to + 1e-9; mark += markStep) {
        const float x = xOf(mark);
        axis->AddLine(ImVec2(x, origin.y + kAxisHeight - 5), ImVec2(x, origin.y + kAxisHeight), IM_COL32(200, 200, 200, 255));
        const double labels = mark / labelStep;
        if (std::fabs(labels - std::round(labels)) < 1e-6) {
            char label[16];
            std::snprintf(label, sizeof label, "%g", std::round(mark * 100) / 100 + 0.0);  // + 0.0: never "-0"
            axis->AddText(ImVec2(x + 2, origin.y), IM_COL32(200, 200, 200, 255), label);
        }
    }
    // Under the axis, the song's waveform: the hits keys are synced to.
    DrawSongStrip(axis, axisLeft, origin.y + kAxisHeight, axisWidth, from, to);
    const float playhead = xOf(view.Time);
    axis->AddLine(ImVec2(playhead, origin.y), ImVec2(playhead, origin.y + kAxisHeight + kWaveHeight), kPlayheadColour, 2.0f);
    // Each bookmark a flag at the axis's top with its name, as much of it as fits before the next
    // one; hovered, its whole name and time.
    std::vector<float> bookmarkXs;
    if (view.Bookmarks) {
        const float mouseX = ImGui::GetIO().MousePos.x;
        const std::vector<TBookmark>& marks = view.Bookmarks->List().Items();
        for (size_t b = 0; b < marks.size(); ++b) {
            const TBookmark& bookmark = marks[b];
            if (bookmark.Seconds() < from || bookmark.Seconds() > to) continue;
            const float x = xOf(bookmark.Seconds());
            bookmarkXs.push_back(x);
            axis->AddTriangleFilled(ImVec2(x - 4, origin.y), ImVec2(x + 4, origin.y), ImVec2(x, origin.y + 7), kBookmarkColour);
            axis->AddLine(ImVec2(x, origin.y), ImVec2(x, origin.y + kAxisHeight + kWaveHeight), kBookmarkColour);
            const float room = b + 1 < marks.size() ? xOf(marks[b + 1].Seconds()) - 2 : axisLeft + axisWidth;
            axis->PushClipRect(ImVec2(x, origin.y), ImVec2(room, origin.y + kAxisHeight), true);
            axis->AddText(ImGui::GetFont(), kRowHeight - 1, ImVec2(x + 5, origin.y + kAxisHeight - kRowHeight), kBookmarkColour,
                          bookmark.Name.c_str());
            axis->PopClipRect();
            if (axisHovered && std::fabs(mouseX - x) <= 4)
                ImGui::SetTooltip("%s\n%.3f s (Page Down / Page Up: the next / previous)", bookmark.Name.c_str(),
                                  bookmark.Seconds());
        }
    }
    axis->PopClipRect();

    // One row per effect under its scene's heading, in the timeline's order.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + kAxisHeight + kWaveHeight + 2));
    ImGui::BeginChild("rows", ImVec2(0, 0), false);
    ImDrawList* rows = ImGui::GetWindowDrawList();
    const ImVec2 childMin = ImGui::GetWindowPos();
    // The bars, the grid and the marks are drawn only right of the names.
    rows->PushClipRect(ImVec2(axisLeft, childMin.y), ImVec2(axisLeft + axisWidth, childMin.y + ImGui::GetWindowHeight()), true);
    // The music's rows behind the bars.
    DrawRowGrid(rows, axisLeft, childMin.y, axisWidth, ImGui::GetWindowHeight(), from, to);
    for (const float x : bookmarkXs)
        rows->AddLine(ImVec2(x, childMin.y), ImVec2(x, childMin.y + ImGui::GetWindowHeight()), kBookmarkLineColour);
    rows->PopClipRect();
    const float now = float(view.Time);
    const bool shift = ImGui::GetIO().KeyShift;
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
        if (int(g) == playing && playing != scrolledGroup_ && !actions_.BarEffect()) {
            ImGui::SetScrollHereY(0.0f);
            scrolledGroup_ = playing;
        }
        ImGui::TextColored(ImVec4(0.6f, 0.9f, 1.0f, 1.0f), "%s", group.Name.c_str());
        for (const TEffect* effect : group.Effects) {
            const ImVec2 rowStart = ImGui::GetCursorScreenPos();
            const bool active = effect->IsActiveAt(now);
            rows->AddText(ImGui::GetFont(), kRowHeight - 1, ImVec2(rowStart.x + 8, rowStart.y),
                          active ? kActiveBarColour : IM_COL32(190, 190, 190, 255), effect->Name.c_str());
            const float left = xOf(TenthsToSeconds(float(effect->StartTime)));
            const float right = std::max(xOf(TenthsToSeconds(float(effect->EndTime))), left + 2);
            // Zoomed in, a bar is held to the axis (its ends beyond it cannot be grabbed); one
            // wholly outside has nothing to press.
            const float shownLeft = std::max(left, axisLeft - kBarGrab), shownRight = std::min(right, axisLeft + axisWidth + kBarGrab);
            if (shownRight < shownLeft) {
                ImGui::SetCursorScreenPos(ImVec2(rowStart.x, rowStart.y + kRowHeight));
                continue;
            }
            // The button reaches a grab beyond either end, so the ends can be taken from outside.
            ImGui::SetCursorScreenPos(ImVec2(shownLeft - kBarGrab, rowStart.y + 1));
            ImGui::PushID(effect);
            const bool released = ImGui::InvisibleButton("bar", ImVec2(shownRight - shownLeft + 2 * kBarGrab, kRowHeight - 2));
            const float mouseX = ImGui::GetIO().MousePos.x;
            const int index = ModelIndex(view, effect);
            if (ImGui::IsItemHovered() && index >= 0 && HitBarEnd(left, right, mouseX, kBarGrab) != TBarEnd::None)
                ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
            if (ImGui::IsItemActivated()) actions_.PressBar(effect, HitBarEnd(left, right, mouseX, kBarGrab));
            if (actions_.BarEffect() == effect && ImGui::IsItemActive())
                actions_.DragBar(shift ? SnapToRow(rows_, secondsAt(mouseX)) : secondsAt(mouseX));
            if (actions_.BarEffect() == effect && ImGui::IsItemDeactivated() && actions_.ReleaseBar() && released)
                Selected = effect;
            if (ImGui::IsItemHovered() && !ImGui::IsItemActive())
                ImGui::SetTooltip("%s\n%s\n%.1f s to %.1f s", effect->Name.c_str(), EffectClassName(*effect).c_str(),
                                  TenthsToSeconds(float(effect->StartTime)), TenthsToSeconds(float(effect->EndTime)));
            ImGui::PopID();
            rows->PushClipRect(ImVec2(axisLeft, rowStart.y), ImVec2(axisLeft + axisWidth, rowStart.y + kRowHeight), true);
            rows->AddRectFilled(ImVec2(left, rowStart.y + 1), ImVec2(right, rowStart.y + kRowHeight - 1),
                                active ? kActiveBarColour : kBarColour);
            if (effect == Selected)
                rows->AddRect(ImVec2(left - 1, rowStart.y), ImVec2(right + 1, rowStart.y + kRowHeight), kKeyColour);
            rows->PopClipRect();
            ImGui::SetCursorScreenPos(ImVec2(rowStart.x, rowStart.y + kRowHeight));
        }
    }
    ImGui::Dummy(ImVec2(1, 1));
    if (playhead >= axisLeft && playhead <= axisLeft + axisWidth)
        rows->AddLine(ImVec2(playhead, childMin.y), ImVec2(playhead, childMin.y + ImGui::GetWindowHeight()), kPlayheadColour, 1.0f);
    ImGui::EndChild();
    ImGui::End();
}

void TEditOverlay::DrawTracks(const TEffect& effect, const TOverlayView& view) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float top = kStatusHeight + 4;
    const float bottom = display.y - std::floor(display.y * kTimelineShare) - 4;
    if (bottom - top < 40) return;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.55f, top));
    ImGui::SetNextWindowSize(ImVec2(display.x * 0.45f, bottom - top));
    ImGui::SetNextWindowBgAlpha(kPanelAlpha);
    // The wheel over a key nudges it instead of scrolling the panel (the flag acts at the next frame,
    // which the mouse's move onto the key has already drawn).
    ImGui::Begin("Tracks", nullptr, kPanelFlags | (wheelOverKey_ ? ImGuiWindowFlags_NoScrollWithMouse : 0));
    wheelOverKey_ = false;
    const int pickedCount = actions_.Selection().Count();
    ImGui::Text("%s (%s) %.1f-%.1f s%s", effect.Name.c_str(), EffectClassName(effect).c_str(), TenthsToSeconds(float(effect.StartTime)),
                TenthsToSeconds(float(effect.EndTime)),
                pickedCount == 0 ? "" : (" | " + std::to_string(pickedCount) + (pickedCount == 1 ? " key" : " keys") + " selected").c_str());
    const int index = ModelIndex(view, &effect);
    const ImGuiIO& io = ImGui::GetIO();
    const float T = view.DemoTime * 10.0f;
    if (actions_.ValueOpen()) {
        // The exact value of the selected key, typed in the parameter's own units.
        const TEffectParameter& track = effect.Parameters.Items(actions_.Track());
        const float low = std::min(track.MinValue, track.MaxValue), high = std::max(track.MinValue, track.MaxValue);
        ImGui::Text("%s key %d: value in %s (%g to %g), Enter sets, Escape leaves", track.Name.c_str(), actions_.Key() + 1,
                    track.ValueUnit.empty() ? "units" : track.ValueUnit.c_str(), double(low), double(high));
        if (focusValue_) {
            ImGui::SetKeyboardFocusHere();
            focusValue_ = false;
        }
        ImGui::InputFloat("##value", &actions_.TypedValue, 0, 0, "%.4f");
    }
    if (std::exchange(commitValue_, false)) actions_.CommitValue();
    // The rubber band's corners, and the keys inside it on every track.
    const ImVec2 bandLow(std::min(bandX_, io.MousePos.x), std::min(bandY_, io.MousePos.y));
    const ImVec2 bandHigh(std::max(bandX_, io.MousePos.x), std::max(bandY_, io.MousePos.y));
    std::vector<TSelectedKey> inBand;
    bool bandEnded = false;
    for (int p = 0; p < effect.Parameters.Count(); ++p) {
        const TEffectParameter& track = effect.Parameters.Items(p);
        const bool inside = T >= track.TrackStart && T <= track.TrackEnd;
        if (inside)
            ImGui::Text("%s = %.3f %s", track.Name.c_str(), double(track.ValueAt(T)), track.ValueUnit.c_str());
        else
            ImGui::Text("%s", track.Name.c_str());
        // The curve between the keys, switched by a click (one undo step).
        if (index >= 0) {
            ImGui::SameLine();
            ImGui::PushID(p);
            if (ImGui::SmallButton(track.Smooth ? "smooth" : "linear")) actions_.SetInterpolation(p, track.Smooth == 0);
            if (ImGui::IsItemHovered()) ImGui::SetTooltip(track.Smooth ? "click: straight lines between the keys" : "click: a smooth curve through the keys");
            ImGui::PopID();
        }
        const ImVec2 corner = ImGui::GetCursorScreenPos();
        const float width = std::max(ImGui::GetContentRegionAvail().x, 10.0f);
        ImGui::PushID(p);
        ImGui::InvisibleButton("track", ImVec2(width, kTrackHeight));
        ImGui::PopID();
        // The one mapping of key positions and values to pixels that the track is drawn and picked by.
        TTrackBox box{corner.x, corner.y, width, kTrackHeight, 2};
        box.FromTime = float(curveShown_.From);
        box.ToTime = float(curveShown_.To);
        curveArea_ = {corner.x, top, corner.x + width, bottom};
        // Each curve over the part of the range its keys use, so a track that moves a little does
        // not look flat; held while one of its keys is dragged, so the scale does not move under
        // the pointer.
        if (actions_.DraggingKey() && p == actions_.Track()) {
            box.LowPercent = dragLowPercent_;
            box.HighPercent = dragHighPercent_;
        } else {
            FitPercentSpan(track, box.LowPercent, box.HighPercent);
        }
        ImDrawList* draw = ImGui::GetWindowDrawList();
        draw->AddRectFilled(corner, ImVec2(corner.x + width, corner.y + kTrackHeight), IM_COL32(30, 30, 36, 255));
        if (p == actions_.Track()) draw->AddRect(corner, ImVec2(corner.x + width, corner.y + kTrackHeight), IM_COL32(120, 120, 140, 255));
        const float span = track.TrackEnd - track.TrackStart;
        const float range = track.MaxValue - track.MinValue;
        if (!(span > 0) || range == 0) continue;
        curveSpanTenths_ = span;

        // Press: the track is selected, and the key under the mouse; a drag moves that key and the
        // other picked keys (one undo step), snapped to the music's rows while Shift is held. With
        // Ctrl a key joins or leaves the picked keys; with Shift the keys up to it join them. A press
        // beside the keys starts a rubber band, which with Ctrl or Shift adds to the keys picked.
        if (ImGui::IsItemActivated()) {
            const int hit = HitKey(track, box, io.MousePos.x, io.MousePos.y, kKeyGrab);
            const bool adding = io.KeyCtrl || io.KeyShift;
            const std::vector<TSelectedKey> before = actions_.Selection().Keys();
            if (hit >= 0 && io.KeyCtrl) {
                actions_.ToggleKey(p, hit);
            } else {
                if (hit >= 0 && io.KeyShift) actions_.ExtendToKey(p, hit);
                actions_.PressTrack(p, hit, io.KeyShift);
                if (actions_.DraggingKey()) {
                    dragLowPercent_ = box.LowPercent;
                    dragHighPercent_ = box.HighPercent;
                }
                if (hit < 0) {
                    if (adding) actions_.BandKeys(before, {});
                    band_ = true;
                    bandTrack_ = p;
                    bandX_ = io.MousePos.x;
                    bandY_ = io.MousePos.y;
                    bandKept_ = adding ? before : std::vector<TSelectedKey>{};
                }
            }
        }
        if (band_ && p == bandTrack_ && !ImGui::IsItemActive()) bandEnded = true;
        // The wheel over a key: its value up or down by a small step (Shift: medium, Alt: large;
        // Ctrl with the wheel zooms instead).
        if (ImGui::IsItemHovered() && index >= 0 && !actions_.DraggingKey()) {
            const int hovered = HitKey(track, box, io.MousePos.x, io.MousePos.y, kKeyGrab);
            wheelOverKey_ = wheelOverKey_ || hovered >= 0;
            if (hovered >= 0 && io.MouseWheel != 0) {
                actions_.SelectKey(p, hovered);
                actions_.NudgeValue(io.MouseWheel > 0 ? 1 : -1, io.KeyAlt     ? TNudgeSize::Large
                                                                 : io.KeyShift ? TNudgeSize::Medium
                                                                               : TNudgeSize::Small);
            }
        }
        // A double-click on a key opens its value for typing.
        if (doubleClick_ && index >= 0) {
            const int hit = HitKey(track, box, doubleClickX_, doubleClickY_, kKeyGrab);
            if (hit >= 0) {
                actions_.OpenValue(p, hit);
                focusValue_ = true;
            }
        }
        const bool dragged = actions_.DraggingKey() && p == actions_.Track();
        if (dragged && ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 2.0f)) {
            double seconds = track.SecondsAt(XToKeyTime(box, io.MousePos.x));
            if (io.KeyShift)
                seconds = std::clamp(SnapToRow(rows_, seconds), double(track.TrackStart) / 10.0, double(track.TrackEnd) / 10.0);
            actions_.DragKey(seconds, track.ValueOfPercent(YToPercent(box, io.MousePos.y)));
        }
        if (dragged && ImGui::IsItemDeactivated()) actions_.ReleaseTrack();

        const float boxTop = corner.y;
        draw->PushClipRect(corner, ImVec2(corner.x + width, corner.y + kTrackHeight), true);
        DrawRowGrid(draw, corner.x, boxTop, width, kTrackHeight, track.SecondsAt(box.FromTime), track.SecondsAt(box.ToTime));
        // The bookmarks through the curves too, for keys to be set on them.
        if (view.Bookmarks)
            for (const TBookmark& bookmark : view.Bookmarks->List().Items()) {
                const float position = track.PositionAt(bookmark.Seconds());
                if (position < box.FromTime || position > box.ToTime) continue;
                const float x = KeyTimeToX(box, position);
                draw->AddLine(ImVec2(x, boxTop), ImVec2(x, boxTop + kTrackHeight), kBookmarkLineColour);
            }
        auto yOf = [&](float value) { return PercentToY(box, track.PercentOf(value)); };
        // The curve across the shown part of the track, sampled at the box's own positions.
        std::array<ImVec2, kCurveSamples> curve;
        for (int i = 0; i < kCurveSamples; ++i) {
            const float x = box.Left + width * float(i) / float(kCurveSamples - 1);
            const float t = std::clamp(track.TrackStart + span * XToKeyTime(box, x) / kTrackTimeSpan, track.TrackStart, track.TrackEnd);
            curve[size_t(i)] = ImVec2(x, yOf(track.ValueAt(t)));
        }
        draw->AddPolyline(curve.data(), kCurveSamples, kCurveColour, 0, 1.0f);
        // The values at the box's top and bottom, in the parameter's units.
        char bound[32];
        std::snprintf(bound, sizeof bound, "%g", double(track.MinValue + range * box.HighPercent / 100.0f));
        draw->AddText(ImVec2(box.Left + 3, box.Top + 1), kBoundColour, bound);
        std::snprintf(bound, sizeof bound, "%g", double(track.MinValue + range * box.LowPercent / 100.0f));
        draw->AddText(ImVec2(box.Left + 3, box.Top + kTrackHeight - ImGui::GetTextLineHeight() - 1), kBoundColour, bound);
        const std::vector<int> picked = actions_.Selection().KeysOf(p);
        for (int k = 0; k < std::min(int(track.KeyCount), kMaxKeyCount); ++k) {
            const TKeySlot& slot = track.Keys[size_t(k) + 1];
            const ImVec2 dot(KeyTimeToX(box, slot.Time), PercentToY(box, slot.Value));
            if (band_ && dot.x >= bandLow.x && dot.x <= bandHigh.x && dot.y >= bandLow.y && dot.y <= bandHigh.y)
                inBand.push_back({p, k});
            const bool clicked = p == actions_.Track() && k == actions_.Key();
            if (clicked || std::binary_search(picked.begin(), picked.end(), k)) {
                draw->AddCircleFilled(dot, 4.5f, kSelectedKeyColour);
                if (clicked) draw->AddCircle(dot, 6.0f, kKeyColour);
            } else {
                draw->AddCircleFilled(dot, 2.5f, kKeyColour);
            }
        }
        if (inside) {
            const float x = KeyTimeToX(box, (T - track.TrackStart) / span * kTrackTimeSpan);
            draw->AddLine(ImVec2(x, boxTop), ImVec2(x, boxTop + kTrackHeight), kPlayheadColour);
            draw->AddCircleFilled(ImVec2(x, yOf(track.ValueAt(T))), 3.5f, kPlayheadColour);
        }
        draw->PopClipRect();
    }
    // A band shows its keys picked while it is drawn; a press and release in one place is a click.
    if (band_ && (bandHigh.x - bandLow.x >= kBandMinimum || bandHigh.y - bandLow.y >= kBandMinimum)) {
        actions_.BandKeys(bandKept_, inBand);
        ImDrawList* front = ImGui::GetForegroundDrawList();
        front->AddRectFilled(bandLow, bandHigh, kBandFillColour);
        front->AddRect(bandLow, bandHigh, kBandColour);
    }
    if (bandEnded || (band_ && !ImGui::IsMouseDown(ImGuiMouseButton_Left))) band_ = false;
    ImGui::End();
}

void TEditOverlay::DrawPrompt(const TOverlayView& view, TOverlayRequests& requests) {
    const bool recovery = view.RecoveredFiles > 0 && !recoveryAsked_;
    if (actions_.Asking() || recovery) {
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        ImGui::SetNextWindowPos(ImVec2(display.x / 2, display.y / 3), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
        ImGui::SetNextWindowBgAlpha(0.95f);
        ImGui::Begin("Prompt", nullptr, kPanelFlags | ImGuiWindowFlags_AlwaysAutoResize);
        if (actions_.Asking()) {
            ImGui::Text("%d effect%s unsaved changes.", view.Unsaved, view.Unsaved == 1 ? " has" : "s have");
            if (ImGui::Button("Save and quit (S)")) actions_.Choose(TPromptChoice::Save);
            ImGui::SameLine();
            if (ImGui::Button("Discard and quit (D)")) actions_.Choose(TPromptChoice::Discard);
            ImGui::SameLine();
            if (ImGui::Button("Go back (Escape)")) actions_.GoBack();
        } else {
            ImGui::Text("Edits of %d effect%s from an earlier session were kept in the recovery folder.", view.RecoveredFiles,
                        view.RecoveredFiles == 1 ? "" : "s");
            if (ImGui::Button("Load them")) actions_.Choose(TPromptChoice::LoadRecovered);
            ImGui::SameLine();
            if (ImGui::Button("Discard them")) actions_.Choose(TPromptChoice::DiscardRecovered);
            ImGui::SameLine();
            if (ImGui::Button("Later")) recoveryAsked_ = true;
        }
        ImGui::End();
    }
    requests.Choice = actions_.TakeChoice();
    if (requests.Choice == TPromptChoice::LoadRecovered || requests.Choice == TPromptChoice::DiscardRecovered)
        recoveryAsked_ = true;
}
