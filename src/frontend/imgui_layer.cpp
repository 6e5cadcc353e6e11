#include "frontend/imgui_layer.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "base/log.h"
#include "engine/debug_panel.h"
#include "frontend/draw_calls.h"
#include "frontend/grid_fit.h"

namespace frontend {

namespace {

bool g_layerAlive = false;

constexpr float kFontSize = 20.0f;      // points: readable over a 720 x 1280 board
constexpr float kWindowMargin = 10.0f;  // points round the windows

// Where a mouse or touch press is, in window points; false for other events.
// Only presses are kept from the game: a release or a move without its press
// does nothing there, and a drag begun on the board goes on over the overlay.
bool PressOf(const SDL_Event& ev, SDL_Window* window, float& x, float& y) {
    switch (ev.type) {
        case SDL_MOUSEBUTTONDOWN:
            x = static_cast<float>(ev.button.x);
            y = static_cast<float>(ev.button.y);
            return true;
        case SDL_FINGERDOWN: {
            int w = 1, h = 1;
            SDL_GetWindowSize(window, &w, &h);
            x = ev.tfinger.x * static_cast<float>(w);
            y = ev.tfinger.y * static_cast<float>(h);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

base::Result<std::unique_ptr<ImGuiLayer>> ImGuiLayer::Create(SDL_Window* window,
                                                             SDL_Renderer* renderer,
                                                             const std::string& fontPath) {
    assert(!g_layerAlive && "one ImGuiLayer at a time: ImGui's context is process-wide");
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini left in the working folder
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    std::error_code ec;
    // ImGui asserts on a font file it cannot open: look first.
    ImFont* font = std::filesystem::exists(fontPath, ec)
                       ? io.Fonts->AddFontFromFileTTF(fontPath.c_str(), kFontSize)
                       : nullptr;
    if (font == nullptr) {
        base::log::Warning("developer overlay: font {} not found; using ImGui's own", fontPath);
        io.Fonts->AddFontDefault();
    }
    if (!ImGui_ImplSDL2_InitForSDLRenderer(window) || !ImGui_ImplSDLRenderer_Init(renderer)) {
        ImGui::DestroyContext();
        return base::MakeError("the developer overlay (ImGui) could not start on this renderer");
    }
    std::unique_ptr<ImGuiLayer> layer(new ImGuiLayer());
    layer->window_ = window;
    g_layerAlive = true;
    return layer;
}

ImGuiLayer::~ImGuiLayer() {
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    g_layerAlive = false;
}

bool ImGuiLayer::ProcessEvent(const SDL_Event& ev, const engine::DebugPanel& panel) {
    ImGui_ImplSDL2_ProcessEvent(&ev);
    if (!panel.shown() || !drawnLastFrame_)
        return false;
    float x = 0, y = 0;
    if (!PressOf(ev, window_, x, y))
        return false;
    for (const OverlayRect& r : rects_) {
        if (r.Contains(x, y))
            return true;
    }
    return false;
}

namespace {

// A grid of the panel (the ads table): cells fitted to the window's width
// (grid_fit.h), buttons inset in their cell, a text spilling over the empty
// cells after it, the text scaled from the 20-point font, and the log under it.
void DrawGrid(const engine::DebugGrid& g, float availableWidth, std::function<void()>& clicked) {
    const float base = ImGui::GetFontSize() > 0 ? ImGui::GetFontSize() : 20.0f;
    const int cols = g.cells.empty() ? 0 : static_cast<int>(g.cells[0].size());
    if (cols == 0)
        return;
    const ImGuiStyle& style = ImGui::GetStyle();
    GridFitDef def;
    def.availableWidth = availableWidth;
    def.cellPadding = style.CellPadding.x;
    def.framePadding = style.FramePadding.x;
    def.widthPerPixel = [](std::string_view text) {
        const float size = ImGui::GetFontSize();
        return size > 0 ? ImGui::CalcTextSize(text.data(), text.data() + text.size()).x / size
                        : 0.0f;
    };
    const GridFit fit = FitGrid(g, def);
    ImGui::PushID("grid");
    if (ImGui::BeginTable("cells", cols,
                          ImGuiTableFlags_Borders | ImGuiTableFlags_SizingFixedFit)) {
        for (int c = 0; c < cols; ++c)
            ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, fit.cellWidth);
        for (size_t r = 0; r < g.cells.size(); ++r) {
            const float size = fit.rowTextSize[r];
            ImGui::SetWindowFontScale(size / base);
            const float buttonHeight =
                std::max(g.cellHeight * 0.5f, size + 2 * style.FramePadding.y);
            ImGui::TableNextRow(ImGuiTableRowFlags_None,
                                std::max(g.cellHeight, buttonHeight + 2 * style.CellPadding.y));
            for (int c = 0; c < cols; ++c) {
                ImGui::TableNextColumn();
                const int span = fit.spans[r][static_cast<size_t>(c)];
                const std::string& text = g.cells[r][static_cast<size_t>(c)];
                const bool button = r < g.actions.size() &&
                                    c < static_cast<int>(g.actions[r].size()) && g.actions[r][c];
                if (span == 0 || (!button && text.empty()))
                    continue;
                ImGui::PushID(static_cast<int>(r * 16 + c));
                if (button) {
                    const float inset = fit.cellWidth * (1 - kGridButtonWidth) / 2;
                    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + inset);
                    if (ImGui::Button(text.empty() ? " " : text.c_str(),
                                      {fit.cellWidth * kGridButtonWidth, buttonHeight}))
                        clicked = g.actions[r][c];
                } else {
                    // Drawn straight into the draw list, clipped to its span, so
                    // a text over several cells neither widens the table nor is cut
                    // at its own cell.
                    const ImVec2 at = ImGui::GetCursorScreenPos();
                    const float width = fit.SpanWidth(span, style.CellPadding.x);
                    ImDrawList* list = ImGui::GetWindowDrawList();
                    list->PushClipRect(at, {at.x + width, at.y + ImGui::GetTextLineHeight()},
                                       false);
                    list->AddText(ImGui::GetFont(), ImGui::GetFontSize(), at,
                                  ImGui::GetColorU32(ImGuiCol_Text), text.c_str());
                    list->PopClipRect();
                    ImGui::Dummy({std::min(width, fit.cellWidth), ImGui::GetTextLineHeight()});
                }
                ImGui::PopID();
            }
        }
        ImGui::EndTable();
    }
    ImGui::SetWindowFontScale(g.smallTextSize / base);
    if (g.onDrag && ImGui::IsWindowHovered() && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
        const float dx = ImGui::GetIO().MouseDelta.x;
        if (dx != 0) {
            auto drag = g.onDrag;
            clicked = [drag, dx] { drag(dx); };
        }
    }
    if (g.showLog) {
        const float width = static_cast<float>(cols) * (fit.cellWidth + 2 * style.CellPadding.x);
        ImGui::BeginChild("log", {width, g.logHeight}, true);
        for (const auto& [text, colour] : g.log) {
            const ImVec4 c =
                colour == engine::DebugGrid::LogColor::Success ? ImVec4{0.3f, 1, 0.3f, 1}
                : colour == engine::DebugGrid::LogColor::Error ? ImVec4{1, 0.3f, 0.3f, 1}
                                                               : ImVec4{1, 1, 1, 1};
            ImGui::PushStyleColor(ImGuiCol_Text, c);
            ImGui::TextWrapped("%s", text.c_str());
            ImGui::PopStyleColor();
        }
        ImGui::EndChild();
    }
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopID();
}

// The window's items in order: runs of rows as one two-column table,
// buttons, text inputs (edited in a fixed buffer, so an idle frame allocates
// nothing) and choices; items sharing a `line` side by side.
void DrawItems(engine::DebugWindow& w, std::function<void()>& clicked) {
    using Kind = engine::DebugItem::Kind;
    size_t i = 0;
    int previousLine = 0;
    while (i < w.items.size()) {
        engine::DebugItem& item = w.items[i];
        if (item.hidden) {
            ++i;
            continue;
        }
        if (item.kind == Kind::Row) {
            // One table a run of rows, fitted to its texts: a window that
            // sizes itself gives a stretching table no width to stretch into.
            char id[32];
            std::snprintf(id, sizeof(id), "rows%zu", i);
            if (ImGui::BeginTable(id, 2, ImGuiTableFlags_SizingFixedFit)) {
                for (; i < w.items.size() && w.items[i].kind == Kind::Row; ++i) {
                    if (w.items[i].hidden)
                        continue;
                    ImGui::TableNextRow();
                    ImGui::TableNextColumn();
                    ImGui::TextUnformatted(w.items[i].label.c_str());
                    ImGui::TableNextColumn();
                    ImGui::TextUnformatted(w.items[i].value.c_str());
                }
                ImGui::EndTable();
            } else {
                while (i < w.items.size() && w.items[i].kind == Kind::Row)
                    ++i;
            }
            previousLine = 0;
            continue;
        }
        if (item.line != 0 && item.line == previousLine)
            ImGui::SameLine();
        previousLine = item.line;
        ImGui::PushID(static_cast<int>(i));
        switch (item.kind) {
            case Kind::Button:
                if (ImGui::Button(item.label.c_str()))
                    clicked = item.onClick;
                break;
            case Kind::Input: {
                char buffer[512];
                const size_t n = std::min(item.value.size(), sizeof(buffer) - 1);
                std::copy_n(item.value.data(), n, buffer);
                buffer[n] = '\0';
                ImGui::SetNextItemWidth(ImGui::GetFontSize() * 14);
                if (ImGui::InputText(item.label.c_str(), buffer, sizeof(buffer)))
                    item.value = buffer;
                break;
            }
            case Kind::Choice: {
                const char* shown =
                    item.choice >= 0 && item.choice < static_cast<int>(item.options.size())
                        ? item.options[static_cast<size_t>(item.choice)].c_str()
                        : "";
                ImGui::SetNextItemWidth(ImGui::GetFontSize() * 10);
                if (ImGui::BeginCombo(item.label.c_str(), shown)) {
                    for (size_t k = 0; k < item.options.size(); ++k) {
                        const bool selected = static_cast<int>(k) == item.choice;
                        if (ImGui::Selectable(item.options[k].c_str(), selected))
                            item.choice = static_cast<int>(k);
                    }
                    ImGui::EndCombo();
                }
                break;
            }
            case Kind::Row:
                break;
        }
        ImGui::PopID();
        ++i;
    }
}

}  // namespace

void ImGuiLayer::Draw(engine::DebugPanel& panel) {
    // A window that appears goes under those already on screen (F12 over
    // the ads table, or F10 under the Developer window), not over them:
    // under those of the column with the most
    // room left; when every column is more than 60 % full (landscape) and
    // there is room, into a new column to the right.
    float x = kWindowMargin, y = kWindowMargin, right = 0;
    if (!rects_.empty()) {
        y = 1e9f;
        for (const OverlayRect& c : rects_) {
            right = std::max(right, c.x + c.w + kWindowMargin);
            float bottom = kWindowMargin;
            for (const OverlayRect& r : rects_) {
                if (std::abs(r.x - c.x) < 1)
                    bottom = std::max(bottom, r.y + r.h + kWindowMargin);
            }
            if (bottom < y) {
                y = bottom;
                x = c.x;
            }
        }
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        if (y > display.y * 0.6f && right + 200 < display.x) {
            x = right;
            y = kWindowMargin;
        }
    }
    rects_.clear();
    drawnLastFrame_ = panel.shown();
    if (!panel.shown())
        return;
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    std::function<void()> clicked;
    // What a window's content may take of the screen's width.
    const float contentWidth =
        ImGui::GetIO().DisplaySize.x - 2 * kWindowMargin - 2 * ImGui::GetStyle().WindowPadding.x;
    for (engine::DebugWindow& w : panel.windows()) {
        if (!w.open)
            continue;
        ImGui::SetNextWindowPos({x, y}, ImGuiCond_Appearing);
        // A window with a grid takes drags for resizing the grid, so it stays put.
        ImGui::Begin(
            w.title.c_str(), nullptr,
            ImGuiWindowFlags_AlwaysAutoResize | (w.grid.Empty() ? 0 : ImGuiWindowFlags_NoMove));
        DrawItems(w, clicked);
        if (!w.grid.Empty())
            DrawGrid(w.grid, contentWidth, clicked);
        const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
        rects_.push_back({pos.x, pos.y, size.x, size.y});
        if (std::abs(pos.x - x) < 1)
            y = std::max(y, pos.y + size.y + kWindowMargin);
        ImGui::End();
    }
    ImGui::Render();
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    MarkDrawnThroughSdl(window_);  // the next frame copies the still layer whole
    if (clicked)
        clicked();
}

}  // namespace frontend
