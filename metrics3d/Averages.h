// "Create Average": one new segmentation per user that keeps the voxels
// enough of that user's segmentations give the label.
//
// For user u (slots u*S .. u*S + S - 1, S segmentations per user) a voxel of
// the average has the label when at least t of the user's segmentations
// have it there, else 0, with t = trunc((S + 0.5) * 0.5), at least 1: t = 1
// for S = 1, 2, 3; t = 2 for S = 4, 5; t = 3 for S = 6, 7.  The counts are
// kept in 32-bit integers, so any number of segmentations per user counts
// right.
//
// Each average is a copy of slot 0 (CopyFrom: its geometry, spacing, grey
// grid and label table) whose labels are then replaced, and whose 0/255
// mirror is rebuilt from the new labels, so that it can be shown, compared
// and turned into a surface like a loaded segmentation.  It is named
// "average %d" with the next value of the caller's counter.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "StudySlots.h"
#include "VoxData/LabelVolume.h"
#include "VoxData/Progress.h"

namespace zepris {

struct AverageVolume {
    std::unique_ptr<LabelVolume> volume;
    std::string name;  // "average %d"
};

// Threshold for `segsPerUser` segmentations per user.
int AverageThreshold(int segsPerUser);

// Makes the averages of the userCount users of `slots` (the loaded
// segmentations in slot order, see CheckUserSlots) for `label` (its low 8
// bits are written; a value outside 0..255 marks nothing) and appends them
// to `out` in user order, naming each with `averageCounter`, which then
// grows by one per average.
//
// Begins the progress with userCount * dimZ steps, sets the status "Create
// average for user %d..." before each user and ends the progress; each
// CopyFrom prints "copy...." on the console.  The caller appends each
// volume to its slot table right after the existing slots (the loaded
// segmentations and earlier averages), raises the image selector's maximum
// to the last new slot, appends each name as an item to the six image
// choices ("Image 1", "Image  2", the Compare Data window's "Image1" and
// "Image2", the Plot window's "Image1" and "Image 2"), and redraws the views.
// volumeCount does not change.
//
// Returns 1; 0 when the study has no user or no segmentation per user
// (nothing made); -1 when a segmentation is missing (nothing made) or memory
// runs out (the averages completed so far are in `out`).  0 and -1 print one
// line on the error stream.
int CreateAverages(const SlotList& slots, int userCount, int segsPerUser, int label, int& averageCounter,
                   const ProgressSink& progress, std::vector<AverageVolume>& out);

}  // namespace zepris
