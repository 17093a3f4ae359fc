// NIfTI-1 and NIfTI-2 files: single ".nii" (optionally gzipped) and header /
// image pairs (".hdr" + ".img", either optionally gzipped), both byte orders,
// the integer and float types of VoxelType.  Reading goes through
// ReadImageFile; this header adds the writer.
//
// Geometry follows the format's rules: the sform when its code is positive,
// else the qform (quaternion, offsets, pixel sizes and qfac) when its code is
// positive, else the pixel sizes alone (no orientation).  Spatial units of
// metres or micrometres are turned into millimetres.
#pragma once

#include <string>

#include "ImageFile.h"

namespace zepris {

// Writes `image` as a NIfTI-1 single file: gzipped when the name ends in
// ".gz", most significant byte first when `bigEndian`.  An oriented geometry
// is written as both sform and qform (code 1, scanner anatomy); one without
// orientation as pixel sizes only.  Slope and intercept are written as they
// stand (1 and 0 mean none).  The file is written under a temporary name and
// renamed, so a failed write leaves no partial file.  False with a one-line
// reason in `error`.
bool WriteNifti(const std::string& path, const ImageFile& image, std::string& error, bool bigEndian = false);

}  // namespace zepris
