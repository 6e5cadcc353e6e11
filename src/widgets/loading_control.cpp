#include "widgets/loading_control.h"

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
    auto layout = e.layouts().Instantiate(e, "loading_curtain", parent);
    if (!layout.ok()) {
        e.layouts().ReportError(layout.error());
        return nullptr;
    }
    return e.AddBehaviour<LoadingControl>(layout->root());
}

}  // namespace meta
