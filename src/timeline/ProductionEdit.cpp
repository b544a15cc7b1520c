/*
 * Compares entries of the effect list field by field: an entry's equality gathers each row's files
 * through FilesOf for SameFiles, hands the placements to SamePlacement and compares the rest
 * itself.
 */
#include "timeline/ProductionEdit.h"

#include <algorithm>

namespace {

// Float equality takes 0 and -0 as equal, while a not-a-number component makes a vector differ
// even from itself.
bool SameVector(const TFloat3& a, const TFloat3& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }

}  // namespace

bool SamePlacement(const TPlacement& a, const TPlacement& b) {
    return SameVector(a.Position, b.Position) && SameVector(a.Rotation, b.Rotation) && SameVector(a.Scale, b.Scale);
}

bool SameFiles(const TEffectFiles& a, const TEffectFiles& b) {
    return a.Mesh == b.Mesh && a.Model == b.Model && a.Texture == b.Texture && a.Picture == b.Picture &&
           a.Mask == b.Mask && a.FlipBookFrameCount == b.FlipBookFrameCount;
}

bool TListEntry::operator==(const TListEntry& other) const {
    const TProductionEffect& a = Row;
    const TProductionEffect& b = other.Row;
    return Id == other.Id && Greeting == other.Greeting && a.Name == b.Name && a.Kind == b.Kind &&
           a.InScene == b.InScene && SameFiles(FilesOf(a), FilesOf(b)) && SamePlacement(a.Placement, b.Placement) &&
           a.FogDensity == b.FogDensity;
}

TEffectFiles FilesOf(const TProductionEffect& row) {
    return {row.Mesh, row.Model, row.Texture, row.Picture, row.Mask, row.FlipBookFrameCount};
}
