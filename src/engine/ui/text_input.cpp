#include "engine/ui/text_input.h"

#include <algorithm>
#include <cmath>

#include "engine/button.h"
#include "engine/engine.h"

namespace engine {
namespace {

bool Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
size_t PrevChar(const std::string& s, size_t at) {
    if (at == 0)
        return 0;
    --at;
    while (at > 0 && Continuation(s[at]))
        --at;
    return at;
}
size_t NextChar(const std::string& s, size_t at) {
    if (at >= s.size())
        return s.size();
    ++at;
    while (at < s.size() && Continuation(s[at]))
        ++at;
    return at;
}
size_t CountChars(std::string_view s) {
    return static_cast<size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return !Continuation(c); }));
}

}  // namespace

void TextInput::SetText(std::string_view t, bool notify) {
    text.assign(t);
    caret_ = anchor_ = std::min(caret_, text.size());
    MoveCaret(caret_);
    if (notify)
        Changed();
    dirty_ = true;
}

void TextInput::MoveCaret(size_t at, bool select) {
    at = std::min(at, text.size());
    while (at > 0 && at < text.size() && Continuation(text[at]))
        --at;
    caret_ = at;
    if (!select)
        anchor_ = at;
    blink_ = 0.0f;
    dirty_ = true;
}

void TextInput::Focus() {
    if (!interactable || !InteractableInHierarchy(engine(), node()))
        return;
    editing_ = true;
    engine().SetFocus(id());
    dirty_ = true;
}

void TextInput::OnPointerClick(const PointerEvent& ev) {
    Focus();
    if (!editing_)
        return;
    // The character boundary nearest the tap.
    Engine& e = engine();
    const NodeId tn = textNode ? textNode : node();
    const float x = e.WorldToLocal(tn, e.ScreenToSpace(e.SpaceOf(tn), ev.screen)).x;
    size_t best = 0;
    float bestDist = std::fabs(XOf(0) - x);
    for (size_t i = NextChar(text, 0); i <= text.size(); i = NextChar(text, i)) {
        const float d = std::fabs(XOf(i) - x);
        if (d < bestDist) {
            best = i;
            bestDist = d;
        }
        if (i == text.size())
            break;
    }
    MoveCaret(best);
}

void TextInput::OnTextInput(std::string_view utf8) {
    if (!editing_)
        return;
    std::string clean;
    for (char c : utf8) {
        if (c != '\n' && c != '\r' && c != '\t')
            clean.push_back(c);
    }
    Insert(clean);
}

void TextInput::Insert(std::string_view utf8) {
    DeleteSelection();
    if (characterLimit > 0) {
        const size_t room = static_cast<size_t>(characterLimit) -
                            std::min<size_t>(CountChars(text), characterLimit);
        size_t bytes = 0, chars = 0;
        while (bytes < utf8.size() && chars < room) {
            ++bytes;
            while (bytes < utf8.size() && Continuation(utf8[bytes]))
                ++bytes;
            ++chars;
        }
        utf8 = utf8.substr(0, bytes);
    }
    if (utf8.empty())
        return;
    text.insert(caret_, utf8);
    MoveCaret(caret_ + utf8.size());
    Changed();
}

void TextInput::DeleteSelection() {
    const size_t b = selectionBegin(), e = selectionEnd();
    if (b == e)
        return;
    text.erase(b, e - b);
    MoveCaret(b);
    Changed();
}

void TextInput::OnKeyDown(int key) {
    if (!editing_)
        return;
    Engine& e = engine();
    const bool shift = e.GetKey(key::kShift);
    const bool ctrl = e.GetKey(key::kControl);
    const bool hasSelection = selectionBegin() != selectionEnd();
    if (ctrl) {
        if (key == 'a') {
            anchor_ = 0;
            caret_ = text.size();
            dirty_ = true;
        } else if ((key == 'c' || key == 'x') && hasSelection) {
            e.clipboard().Set(
                std::string_view(text).substr(selectionBegin(), selectionEnd() - selectionBegin()));
            if (key == 'x')
                DeleteSelection();
        } else if (key == 'v') {
            OnTextInput(e.clipboard().text);
        }
        return;
    }
    switch (key) {
        case key::kBackspace:
            if (hasSelection)
                DeleteSelection();
            else if (caret_ > 0) {
                anchor_ = caret_;
                caret_ = PrevChar(text, caret_);
                DeleteSelection();
            }
            break;
        case key::kDelete:
            if (hasSelection)
                DeleteSelection();
            else if (caret_ < text.size()) {
                anchor_ = NextChar(text, caret_);
                DeleteSelection();
            }
            break;
        case key::kLeft:
            MoveCaret(hasSelection && !shift ? selectionBegin() : PrevChar(text, caret_), shift);
            break;
        case key::kRight:
            MoveCaret(hasSelection && !shift ? selectionEnd() : NextChar(text, caret_), shift);
            break;
        case key::kHome:
            MoveCaret(0, shift);
            break;
        case key::kEnd:
            MoveCaret(text.size(), shift);
            break;
        case key::kEnter:
            e.SetFocus({});
            break;
        default:
            break;
    }
}

void TextInput::OnDisable() {
    // A hidden field takes no more typing.
    if (engine().focus() == id())
        engine().SetFocus({});
}

void TextInput::OnFocusLost() {
    if (!editing_)
        return;
    editing_ = false;
    anchor_ = caret_;
    dirty_ = true;
    Refresh();
    if (onEndEdit)
        onEndEdit(text);
}

void TextInput::Changed() {
    dirty_ = true;
    if (onValueChanged)
        onValueChanged(text);
}

float TextInput::XOf(size_t byte) const {
    const Engine& e = engine();
    const Node* tn = e.TryGet(textNode ? textNode : node());
    if (!tn || !tn->text)
        return 0.0f;
    const Text& t = *tn->text;
    const float full = e.MeasureText(text, t.fontSize);
    const float start = t.align == TextAlign::Left    ? -tn->size.x / 2
                        : t.align == TextAlign::Right ? tn->size.x / 2 - full
                                                      : -full / 2;
    return start + e.MeasureText(std::string_view(text).substr(0, byte), t.fontSize);
}

void TextInput::Refresh() {
    Engine& e = engine();
    dirty_ = false;
    Node* tn = e.TryGet(textNode);
    if (tn && tn->text && tn->text->text != text)
        tn->text->text = text;
    if (placeholder)
        e.SetActive(placeholder, text.empty() && !editing_);
    const Node* tnode = e.TryGet(textNode ? textNode : node());
    const float height = tnode && tnode->text ? tnode->text->fontSize * 1.2f : 40.0f;
    if (Node* c = e.TryGet(caretNode)) {
        e.SetActive(caretNode, editing_ && blink_ < caretBlinkRate);
        c->position = {XOf(caret_), 0};
        c->size.y = height;
    }
    if (Node* s = e.TryGet(selectionNode)) {
        const bool any = editing_ && selectionBegin() != selectionEnd();
        e.SetActive(selectionNode, any);
        if (any) {
            const float x0 = XOf(selectionBegin()), x1 = XOf(selectionEnd());
            s->position = {(x0 + x1) / 2, 0};
            s->size = {x1 - x0, height};
        }
    }
}

void TextInput::Update(float) {
    if (!editing_) {
        if (dirty_)
            Refresh();
        return;
    }
    // The caret blinks in real time, so it blinks while the game is paused.
    const float before = blink_;
    blink_ = std::fmod(blink_ + engine().clock().unscaledDeltaTime, 2 * caretBlinkRate);
    if (dirty_ || (before < caretBlinkRate) != (blink_ < caretBlinkRate))
        Refresh();
}

}  // namespace engine
