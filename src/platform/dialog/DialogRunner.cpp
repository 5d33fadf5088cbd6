// Draws a dialog in an SDL window of its own with Dear ImGui, in the manner of a
// plain desktop dialog, and feeds its input to the dialog procedure.
#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>

#include <cstdio>
#include <cstdlib>

#include "platform/dialog/Dialog.h"

namespace {

// Dialog units to pixels for an 8-point sans-serif dialog font (base units 6 x 13).
constexpr float kUnitX = 6.0f / 4.0f;
constexpr float kUnitY = 13.0f / 8.0f;
const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool logEnabled() {
    const char* v = std::getenv("MORVANE_DIALOG_LOG");
    return v && *v && *v != '0';
}

void logState(Dialog& dialog, const char* what) {
    if (!logEnabled()) return;
    std::fprintf(stderr, "dialog %s: caption=%s\n", what, dialog.caption().c_str());
    for (const Dialog::Control& c : dialog.controls()) {
        if (c.spec.id < 0) continue;
        std::fprintf(stderr, "dialog control %d: text=%s checked=%d enabled=%d items=%zu selected=%s\n", c.spec.id,
                     c.spec.text.c_str(), c.checked ? 1 : 0, c.enabled ? 1 : 0, c.items.size(),
                     c.selection >= 0 ? c.items[static_cast<size_t>(c.selection)].c_str() : "");
    }
    if (dialog.ended()) std::fprintf(stderr, "dialog result: %d\n", dialog.result());
    std::fflush(stderr);
}

void applyStyle() {
    ImGui::StyleColorsLight();
    ImGuiStyle& s = ImGui::GetStyle();
    s.WindowRounding = s.FrameRounding = s.PopupRounding = s.GrabRounding = s.ScrollbarRounding = 0.0f;
    s.WindowBorderSize = 0.0f;
    s.FrameBorderSize = 1.0f;
    s.PopupBorderSize = 1.0f;
    s.WindowPadding = ImVec2(0, 0);
    s.FramePadding = ImVec2(4, 2);
    s.ItemInnerSpacing = ImVec2(4, 2);
    const ImVec4 face(0.83f, 0.82f, 0.78f, 1.0f);
    const ImVec4 white(1, 1, 1, 1);
    ImVec4* c = s.Colors;
    c[ImGuiCol_WindowBg] = face;
    c[ImGuiCol_PopupBg] = white;
    c[ImGuiCol_Text] = ImVec4(0, 0, 0, 1);
    c[ImGuiCol_TextDisabled] = ImVec4(0.5f, 0.5f, 0.5f, 1);
    c[ImGuiCol_Border] = ImVec4(0.4f, 0.4f, 0.4f, 1);
    c[ImGuiCol_Button] = face;
    c[ImGuiCol_ButtonHovered] = ImVec4(0.88f, 0.87f, 0.84f, 1);
    c[ImGuiCol_ButtonActive] = ImVec4(0.72f, 0.71f, 0.68f, 1);
    c[ImGuiCol_FrameBg] = white;
    c[ImGuiCol_FrameBgHovered] = white;
    c[ImGuiCol_FrameBgActive] = white;
    c[ImGuiCol_CheckMark] = ImVec4(0, 0, 0, 1);
    c[ImGuiCol_Header] = ImVec4(0.60f, 0.75f, 0.95f, 1);
    c[ImGuiCol_HeaderHovered] = ImVec4(0.70f, 0.82f, 0.98f, 1);
    c[ImGuiCol_HeaderActive] = ImVec4(0.60f, 0.75f, 0.95f, 1);
}

class Renderer {
public:
    Renderer(Dialog& dialog, DialogProc proc) : dialog(dialog), proc(proc) {}
    ~Renderer() { shutdown(); }
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool start() {
        SDL_Window* w = dialog.window();
        context = SDL_GL_CreateContext(w);
        if (!context || SDL_GL_MakeCurrent(w, context) != 0) return false;
        IMGUI_CHECKVERSION();
        imgui = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        if (FILE* f = std::fopen(kFontFile, "rb")) {
            std::fclose(f);
            io.Fonts->AddFontFromFileTTF(kFontFile, 11.0f);
        }
        applyStyle();
        if (!ImGui_ImplSDL2_InitForOpenGL(w, context)) return false;
        sdlBackend = true;
        if (!ImGui_ImplOpenGL2_Init()) return false;
        glBackend = true;
        uploadPicture();
        return true;
    }

    void handle(const SDL_Event& e) {
        ImGui_ImplSDL2_ProcessEvent(&e);
        Uint32 id = SDL_GetWindowID(dialog.window());
        if (e.type == SDL_QUIT) {
            dialog.send(proc, DialogMessage::Close);
        } else if (e.type == SDL_WINDOWEVENT && e.window.windowID == id && e.window.event == SDL_WINDOWEVENT_CLOSE) {
            dialog.send(proc, DialogMessage::Close);
        } else if (e.type == SDL_KEYDOWN && !e.key.repeat && popupOpen) {
            // Escape or Return with a list dropped down only closes the list.
            SDL_Keycode k = e.key.keysym.sym;
            if (k == SDLK_ESCAPE || k == SDLK_RETURN || k == SDLK_KP_ENTER) closePopup = true;
        } else if (e.type == SDL_KEYDOWN && !e.key.repeat) {
            SDL_Keycode k = e.key.keysym.sym;
            if (k == SDLK_ESCAPE) dialog.send(proc, DialogMessage::Command, 2);
            if (k == SDLK_RETURN || k == SDLK_KP_ENTER) dialog.send(proc, DialogMessage::Command, defaultButton());
        }
    }

    void frame() {
        ImGui_ImplOpenGL2_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        ImGuiIO& io = ImGui::GetIO();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("##dialog", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoBringToFrontOnFocus);
        std::vector<Dialog::Control>& controls = dialog.controls();
        for (size_t i = 0; i < controls.size() && !dialog.ended(); ++i) drawControl(controls, i);
        popupOpen = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
        closePopup = false;
        ImGui::End();
        ImGui::Render();
        glViewport(0, 0, static_cast<int>(io.DisplaySize.x), static_cast<int>(io.DisplaySize.y));
        glClearColor(0.83f, 0.82f, 0.78f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
        SDL_GL_SwapWindow(dialog.window());
    }

private:
    int defaultButton() const {
        for (const Dialog::Control& c : dialog.controls())
            if (c.spec.kind == ControlKind::DefPushButton) return c.spec.id;
        return 1;
    }

    void uploadPicture() {
        const DialogPicture* p = dialog.dialogTemplate().picture;
        if (!p || p->width <= 0 || p->height <= 0 ||
            p->rgb.size() < static_cast<size_t>(p->width) * static_cast<size_t>(p->height) * 3)
            return;
        glGenTextures(1, &pictureTexture);
        glBindTexture(GL_TEXTURE_2D, pictureTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, p->width, p->height, 0, GL_RGB, GL_UNSIGNED_BYTE, p->rgb.data());
    }

    static ImVec2 at(const DialogControl& c) { return ImVec2(c.x * kUnitX, c.y * kUnitY); }
    static ImVec2 size(const DialogControl& c) { return ImVec2(c.w * kUnitX, c.h * kUnitY); }

    void drawControl(std::vector<Dialog::Control>& controls, size_t index) {
        Dialog::Control& c = controls[index];
        const DialogControl& s = c.spec;
        ImGui::PushID(static_cast<int>(index));
        ImGui::SetCursorPos(at(s));
        ImGui::BeginDisabled(!c.enabled);
        const int id = s.id;
        switch (s.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            bool isDefault = s.kind == ControlKind::DefPushButton;
            if (isDefault) ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f);
            bool pressed = ImGui::Button(s.text.c_str(), size(s));
            if (isDefault) ImGui::PopStyleVar();
            if (pressed) dialog.send(proc, DialogMessage::Command, id);
            break;
        }
        case ControlKind::RadioButton:
            if (ImGui::RadioButton(s.text.c_str(), c.checked)) {
                // Automatic radio: clears the neighbouring radio buttons of its group.
                size_t first = index, last = index;
                while (first > 0 && controls[first - 1].spec.kind == ControlKind::RadioButton) --first;
                while (last + 1 < controls.size() && controls[last + 1].spec.kind == ControlKind::RadioButton) ++last;
                for (size_t j = first; j <= last; ++j) controls[j].checked = (j == index);
                dialog.send(proc, DialogMessage::Command, id);
            }
            break;
        case ControlKind::CheckBox: {
            bool checked = c.checked;
            if (ImGui::Checkbox(s.text.c_str(), &checked)) {
                c.checked = checked;
                dialog.send(proc, DialogMessage::Command, id);
            }
            break;
        }
        case ControlKind::ComboBox: {
            ImGui::SetNextItemWidth(s.w * kUnitX);
            const char* preview = c.selection >= 0 ? c.items[static_cast<size_t>(c.selection)].c_str() : "";
            float listHeight = s.h * kUnitY;
            ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(10000.0f, listHeight));
            if (ImGui::BeginCombo("##combo", preview, ImGuiComboFlags_None)) {
                if (closePopup) ImGui::CloseCurrentPopup();
                for (size_t j = 0; j < c.items.size(); ++j) {
                    ImGui::PushID(static_cast<int>(j));
                    bool selected = static_cast<int>(j) == c.selection;
                    if (ImGui::Selectable(c.items[j].c_str(), selected)) {
                        c.selection = static_cast<int>(j);
                        dialog.send(proc, DialogMessage::Command, id);
                    }
                    if (selected) ImGui::SetItemDefaultFocus();
                    ImGui::PopID();
                }
                ImGui::EndCombo();
            }
            break;
        }
        case ControlKind::Label: {
            ImVec2 p = ImGui::GetCursorScreenPos();
            ImVec2 sz = size(s);
            ImGui::PushClipRect(p, ImVec2(p.x + sz.x, p.y + sz.y), true);
            ImGui::TextUnformatted(s.text.c_str());
            ImGui::PopClipRect();
            break;
        }
        case ControlKind::Picture: {
            const DialogPicture* pic = dialog.dialogTemplate().picture;
            ImVec2 p = ImGui::GetCursorScreenPos();
            if (pictureTexture && pic) {
                ImVec2 sz(static_cast<float>(pic->width), static_cast<float>(pic->height));
                ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(pictureTexture)), sz);
                ImGui::GetWindowDrawList()->AddRect(ImVec2(p.x - 1, p.y - 1), ImVec2(p.x + sz.x + 1, p.y + sz.y + 1),
                                                    IM_COL32(0, 0, 0, 255));
            }
            break;
        }
        case ControlKind::GroupBox: {
            ImVec2 p = ImGui::GetCursorScreenPos();
            ImVec2 sz = size(s);
            float half = ImGui::GetFontSize() * 0.5f;
            ImDrawList* dl = ImGui::GetWindowDrawList();
            dl->AddRect(ImVec2(p.x, p.y + half), ImVec2(p.x + sz.x, p.y + sz.y), IM_COL32(128, 128, 128, 255));
            ImVec2 textSize = ImGui::CalcTextSize(s.text.c_str());
            ImVec2 textPos(p.x + 6, p.y);
            dl->AddRectFilled(ImVec2(textPos.x - 2, textPos.y), ImVec2(textPos.x + textSize.x + 2, textPos.y + textSize.y),
                              ImGui::GetColorU32(ImGuiCol_WindowBg));
            dl->AddText(textPos, ImGui::GetColorU32(ImGuiCol_Text), s.text.c_str());
            break;
        }
        }
        ImGui::EndDisabled();
        ImGui::PopID();
    }

    void shutdown() {
        if (pictureTexture) glDeleteTextures(1, &pictureTexture);
        pictureTexture = 0;
        if (glBackend) ImGui_ImplOpenGL2_Shutdown();
        if (sdlBackend) ImGui_ImplSDL2_Shutdown();
        glBackend = sdlBackend = false;
        if (imgui) ImGui::DestroyContext(imgui);
        imgui = nullptr;
        if (context) {
            SDL_GL_MakeCurrent(dialog.window(), nullptr);
            SDL_GL_DeleteContext(context);
        }
        context = nullptr;
    }

    Dialog& dialog;
    DialogProc proc;
    SDL_GLContext context = nullptr;
    ImGuiContext* imgui = nullptr;
    bool sdlBackend = false;
    bool glBackend = false;
    bool popupOpen = false;
    bool closePopup = false;
    GLuint pictureTexture = 0;
};

// The SDL video subsystem for the dialog's lifetime.
struct VideoSession {
    bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    ~VideoSession() {
        if (!ok) return;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_GL_ResetAttributes();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

struct WindowOwner {
    SDL_Window* window = nullptr;
    ~WindowOwner() {
        if (window) SDL_DestroyWindow(window);
    }
};

}  // namespace

int runDialog(const DialogTemplate& dialogTemplate, DialogProc proc) {
    VideoSession video;
    if (!video.ok) return -1;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    setDialogSurfaceAttributes();

    WindowOwner owner;
    int width = static_cast<int>(dialogTemplate.width * kUnitX + 0.5f);
    int height = static_cast<int>(dialogTemplate.height * kUnitY + 0.5f);
    owner.window = SDL_CreateWindow(dialogTemplate.caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!owner.window) return -1;

    Dialog dialog(dialogTemplate, owner.window);
    dialog.send(proc, DialogMessage::InitDialog);
    dialog.releaseTemporaryContext();
    logState(dialog, "open");
    if (dialog.ended()) return dialog.result();

    Renderer renderer(dialog, proc);
    if (!renderer.start()) return -1;
    SDL_ShowWindow(owner.window);
    SDL_RaiseWindow(owner.window);

    while (!dialog.ended()) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 30)) {
            renderer.handle(e);
            while (!dialog.ended() && SDL_PollEvent(&e)) renderer.handle(e);
        }
        if (!dialog.ended()) renderer.frame();
    }
    logState(dialog, "end");
    return dialog.result();
}
