#pragma once
// A stand-in for the edit model's host of live effects (timeline/ProductionEdit.h): plain track sets
// with their kind's tracks (each resting at its layout's value), the drawn order the last Arrange
// gave, and what it was asked to make, place and drop.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/EffectTracks.h"
#include "timeline/ProductionEdit.h"

// Makes plain track sets with their kind's tracks and keeps the drawn order and what it was asked.
class TFakeLiveEffects : public TLiveEffects {
public:
    TTrackSet* Make(const TProductionEffect& row) override {
        auto set = std::make_unique<TTrackSet>();
        set->Name = row.Name;
        for (const TTrackLayout& layout : TrackLayoutOf(row.Kind)) {
            auto track = std::make_unique<TEffectParameter>(layout.Name, layout.MinValue,
                                                            layout.RangeFromContent ? 10.0f : layout.MaxValue);
            track->KeyCount = 1;
            track->Keys[0] = track->Keys[1] = track->Keys[2] = {0, track->PercentOf(layout.Rest)};
            set->Parameters.Add(std::move(track));
        }
        TTrackSet* made = set.get();
        owned_[made] = std::move(set);
        Made.push_back(row.Name);
        return made;
    }
    void Place(TTrackSet& effect, const TProductionEffect&) override { Placed.push_back(effect.Name); }
    void Drop(TTrackSet* effect) override {
        Dropped.push_back(effect->Name);
        owned_.erase(effect);
    }
    void Arrange(const std::vector<TTrackSet*>& order, const std::vector<TProductionEffect>& rows) override {
        Drawn = order;
        ASSERT_EQ(order.size(), rows.size());
        for (size_t e = 0; e < order.size(); ++e) EXPECT_EQ(order[e]->Name, rows[e].Name);
    }
    // The names in drawing order, as the last Arrange left them.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const TTrackSet* set : Drawn) names.push_back(set->Name);
        return names;
    }
    std::vector<TTrackSet*> Drawn;
    std::vector<std::string> Made, Placed, Dropped;

private:
    std::map<TTrackSet*, std::unique_ptr<TTrackSet>> owned_;
};

// A production's rows made live by `live`, each from 0 to 30 s with one key on its first track
// (at 10 s, mid-range), in the order the model over them needs.
inline std::vector<TTrackSet*> MakeLive(TFakeLiveEffects& live, const std::vector<TProductionEffect>& rows) {
    std::vector<TTrackSet*> sets;
    for (const TProductionEffect& row : rows) {
        TTrackSet* set = live.Make(row);
        set->StartTime = 0;
        set->EndTime = 300;
        for (TEffectParameter& track : set->Parameters) {
            track.TrackStart = 0;
            track.TrackEnd = 300;
        }
        TEffectParameter& first = set->Parameters.Items(0);
        first.KeyCount = 1;
        first.Keys[0] = first.Keys[1] = first.Keys[2] = {100, 50};
        sets.push_back(set);
    }
    live.Drawn = sets;
    live.Made.clear();
    return sets;
}
