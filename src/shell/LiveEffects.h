#pragma once
// The program's effect list as the edit model's host (timeline/ProductionEdit): effects made
// through the kinds' registry as a production row describes them, dropped, and put in drawing order
// with their scenes. A file a row names and the assets lack is the loader's missing asset, reported
// as in a load; the effect is made anyway and the show goes on.
//
// Threads: GUI thread only, with the GL context current (effects upload their pictures and compile
// their display lists as they are made).
#include <memory>
#include <vector>

#include "timeline/ProductionEdit.h"

class TEffect;

class TEffectListEffects : public TLiveEffects {
public:
    TTrackSet* Make(const TProductionEffect& row) override;
    void Place(TTrackSet& effect, const TProductionEffect& row) override;
    void Drop(TTrackSet* effect) override;
    void Arrange(const std::vector<TTrackSet*>& order, const std::vector<TProductionEffect>& rows) override;
    ~TEffectListEffects();

private:
    // Made and not yet in the list, or taken out of it by Arrange and not put back.
    std::vector<std::unique_ptr<TEffect>> aside_;
};
