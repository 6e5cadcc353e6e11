#include "widgets/show_effect.h"

#include "engine/engine.h"

namespace meta {

void ShowEffect::ShowEffect1() {
    engine().PlayParticles(particleSystemEffect);
}

}  // namespace meta
