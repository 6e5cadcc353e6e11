#include "widgets/popup_loading.h"

#include "engine/engine.h"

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
    auto layout = e.layouts().Instantiate(e, "popup_loading");
    if (!layout.ok()) {
        e.layouts().ReportError(layout.error());
        return nullptr;
    }
    engine::NodeId spinner;
    engine::LayoutBinder bind(*layout, "PopupLoading");
    bind.Node("loading", spinner);
    if (!bind.FinishOrReport(e.layouts())) {
        return nullptr;
    }
    PopupLoading* p = e.AddBehaviour<PopupLoading>(layout->root());
    if (p)
        p->loading = spinner;
    return p;
}

}  // namespace meta
