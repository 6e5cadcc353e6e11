#include "frontend/imgui_layer.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <cassert>
#include <filesystem>
#include <functional>

#include "base/log.h"
#include "engine/debug_panel.h"

namespace frontend {

namespace {

bool g_layerAlive = false;

constexpr float kFontSize = 20.0f;  // points: readable over a 720 x 1280 board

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

void ImGuiLayer::Draw(engine::DebugPanel& panel) {
    rects_.clear();
    drawnLastFrame_ = panel.shown();
    if (!panel.shown())
        return;
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    std::function<void()> clicked;
    float y = 10;
    for (const engine::DebugWindow& w : panel.windows()) {
        ImGui::SetNextWindowPos({10, y}, ImGuiCond_FirstUseEver);
        ImGui::Begin(w.title.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize);
        if (ImGui::BeginTable("rows", 2)) {
            for (const engine::DebugItem& item : w.items) {
                if (item.kind != engine::DebugItem::Kind::Row)
                    continue;
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(item.label.c_str());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(item.value.c_str());
            }
            ImGui::EndTable();
        }
        for (const engine::DebugItem& item : w.items) {
            if (item.kind == engine::DebugItem::Kind::Button && ImGui::Button(item.label.c_str()))
                clicked = item.onClick;
        }
        const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
        rects_.push_back({pos.x, pos.y, size.x, size.y});
        y = pos.y + size.y + 10;
        ImGui::End();
    }
    ImGui::Render();
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    if (clicked)
        clicked();
}

}  // namespace frontend
