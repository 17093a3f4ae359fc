// NIfTI reader on arbitrary bytes: the input is a single ".nii" file (plain
// or gzip), and its first 348 bytes also a ".hdr" whose ".img" holds the
// rest.  Each read is made with and without the voxels; a small image that
// reads is also turned into grey and label grids.
#include "FuzzFile.h"
#include "VoxData/ImageFile.h"
#include "VoxData/ImageToVolume.h"

namespace {

void ReadAndConvert(const std::string& name)
{
    zepris::ImageFile image;
    std::string error;
    zepris::ReadImageFile(name, image, error, false);
    if (!zepris::ReadImageFile(name, image, error) || image.VoxelTotal() > (1 << 16))
        return;
    zepris::LabelVolume grey;
    if (zepris::GreyFromImage(image, 0, 0, grey, error) != 1)
        return;
    zepris::LabelVolume seg;
    if (seg.ShareGeometry(grey, {image.dims[0], image.dims[1], image.dims[2]}, {0, 1, 1}) == 1)
        zepris::LabelsFromImage(image, seg, error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zepris::fuzz::SilenceOutput();
    static const std::string single = zepris::fuzz::ScratchName(".nii");
    static const std::string header = zepris::fuzz::ScratchName(".hdr");
    static const std::string image = zepris::fuzz::ScratchName(".img");
    if (!zepris::fuzz::WriteScratch(single, data, size))
        return 0;
    ReadAndConvert(single);
    const size_t split = size < 348 ? size : 348;
    if (zepris::fuzz::WriteScratch(header, data, split) &&
        zepris::fuzz::WriteScratch(image, data + split, size - split))
        ReadAndConvert(header);
    return 0;
}
