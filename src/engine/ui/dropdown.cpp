#include "engine/ui/dropdown.h"

#include <algorithm>

#include "engine/button.h"
#include "engine/engine.h"

namespace engine {

NodeId TextNodeOf(const Engine& e, NodeId node) {
    const Node* n = e.TryGet(node);
    if (!n)
        return {};
    if (n->text)
        return node;
    for (NodeId c : n->children()) {
        if (NodeId t = TextNodeOf(e, c))
            return t;
    }
    return {};
}

void Dropdown::Start() {
    if (itemTemplate)
        engine().SetActive(itemTemplate, false);
    if (list)
        engine().SetActive(list, false);
    ShowCaption();
}

void Dropdown::SetValue(int index, bool notify) {
    const int clamped =
        options.empty() ? 0 : std::clamp(index, 0, static_cast<int>(options.size()) - 1);
    const bool changed = clamped != value;
    value = clamped;
    ShowCaption();
    if (changed && notify && onValueChanged)
        onValueChanged(value);
}

void Dropdown::ShowCaption() {
    Node* t = engine().TryGet(TextNodeOf(engine(), captionText));
    if (t && t->text)
        t->text->text =
            value >= 0 && value < static_cast<int>(options.size()) ? options[value] : "";
}

void Dropdown::Show() {
    Engine& e = engine();
    if (expanded_ || !list || !itemTemplate || !e.TryGet(itemTemplate))
        return;
    expanded_ = true;
    e.SetActive(list, true);
    const float h = rowHeight > 0 ? rowHeight : e.Size(itemTemplate).y;
    const Vec2 first = e.LocalPosition(itemTemplate);
    for (size_t i = 0; i < options.size(); ++i) {
        NodeId row = e.Instantiate(itemTemplate, list);
        e.SetActive(row, true);
        e.SetLocalPosition(row, {first.x, first.y - h * static_cast<float>(i)});
        if (Node* t = e.TryGet(TextNodeOf(e, row)); t && t->text)
            t->text->text = options[i];
        DropdownItem* item = e.GetBehaviour<DropdownItem>(row);
        if (!item)
            item = e.AddBehaviour<DropdownItem>(row);
        item->owner = this;
        item->index = static_cast<int>(i);
        rows_.push_back(row);
    }
}

void Dropdown::Hide() {
    if (!expanded_)
        return;
    expanded_ = false;
    for (NodeId r : rows_)
        engine().Destroy(r);
    rows_.clear();
    if (list)
        engine().SetActive(list, false);
}

void Dropdown::OnPointerClick(const PointerEvent&) {
    if (!interactable || !InteractableInHierarchy(engine(), node()))
        return;
    if (!clickSound.empty())
        engine().audio().Play(clickSound);
    if (expanded_)
        Hide();
    else
        Show();
}

void DropdownItem::OnPointerClick(const PointerEvent&) {
    Dropdown* d = owner.Get();
    if (!d)
        return;
    const int chosen = index;
    d->Hide();  // destroys this row at the end of the frame
    d->SetValue(chosen);
}

}  // namespace engine
