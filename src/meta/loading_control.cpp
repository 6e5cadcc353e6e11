#include "meta/loading_control.h"

#include "engine/engine.h"

namespace meta {

void LoadingControl::Open(std::function<void()> action) {
    engine::Engine& e = engine();
    action_ = std::move(action);
    e.SetActive(node(), true);
    e.PlayClip(Target(), "loadingon",
               {[this](std::string_view ev) {
                    if (ev == "EndIn")
                        EndIn();
                },
                {}});
}

void LoadingControl::EndIn() {
    engine().PlayClip(Target(), "loadingout",
                      {[this](std::string_view ev) {
                           if (ev == "Deactive")
                               Deactive();
                       },
                       {}});
    if (action_) {
        auto a = std::move(action_);
        action_ = nullptr;
        a();
    }
}

void LoadingControl::Deactive() {
    engine().SetActive(node(), false);
}

bool LoadingControl::shown() const {
    return engine().ActiveSelf(node());
}

LoadingControl* BuildLoadingControl(engine::Engine& e, engine::NodeId parent) {
    engine::NodeDef d;
    d.name = "LoadingControl";
    d.parent = parent;
    d.active = false;
    d.size = {4000, 4000};  // covers any aspect
    d.image = engine::Image{};
    d.image->color = {0.08f, 0.12f, 0.22f, 1};
    engine::NodeId n = e.CreateNode(d);
    engine::NodeDef spin;
    spin.name = "spinner";
    spin.parent = n;
    spin.size = {80, 80};
    spin.image = engine::Image{};
    spin.image->sprite = "ui/spinner";
    spin.image->raycastTarget = false;
    e.CreateNode(spin);
    return e.AddBehaviour<LoadingControl>(n);
}

}  // namespace meta
