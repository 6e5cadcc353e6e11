#include "meta/popup_loading.h"

namespace meta {

void PopupLoading::ShowLoading() {
    isLoading = true;
    engine().SetActive(loading, true);
}

void PopupLoading::HideLoading() {
    isLoading = false;
    engine().SetActive(loading, false);
}

void PopupLoading::Update(float) {
    if (!isLoading || !loading)
        return;
    engine::Engine& e = engine();
    e.SetRotation(loading, e.Rotation(loading) + angel * vectorRotate[2]);
}

PopupLoading* BuildPopupLoading(engine::Engine& e) {
    engine::NodeId root = e.CreateNode("PopupLoading");
    engine::NodeDef s;
    s.name = "loading";
    s.parent = root;
    s.active = false;
    s.size = {96, 96};
    s.image = engine::Image{};
    s.image->sprite = "ui/spinner";
    s.image->raycastTarget = false;
    engine::NodeId spinner = e.CreateNode(s);
    PopupLoading* p = e.AddBehaviour<PopupLoading>(root);
    if (p)
        p->loading = spinner;
    return p;
}

}  // namespace meta
