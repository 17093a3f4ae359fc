// NRRD reader on arbitrary bytes: attached data, or a detached data file
// named by the input itself ("d.raw" beside the header holds the input too).
#include <sys/stat.h>

#include <cerrno>

#include "FuzzFile.h"
#include "VoxData/ImageFile.h"
#include "VoxData/ImageToVolume.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zepris::fuzz::SilenceOutput();
    static const std::string dir = zepris::fuzz::ScratchName("");
    static const bool made = mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
    static const std::string name = dir + "/in.nrrd", raw = dir + "/d.raw";
    if (!made)
        return 0;
    if (!zepris::fuzz::WriteScratch(name, data, size) || !zepris::fuzz::WriteScratch(raw, data, size))
        return 0;
    zepris::ImageFile image;
    std::string error;
    zepris::ReadImageFile(name, image, error, false);
    if (!zepris::ReadImageFile(name, image, error) || image.VoxelTotal() > (1 << 16))
        return 0;
    zepris::LabelVolume grey;
    if (zepris::GreyFromImage(image, 0, 0, grey, error) == 1)
        zepris::LabelsFromImage(image, grey, error);
    return 0;
}
