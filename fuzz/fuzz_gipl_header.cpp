// GIPL header reader on arbitrary bytes.
#include "FuzzFile.h"
#include "VoxData/GiplIO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zepris::fuzz::SilenceOutput();
    static const std::string name = zepris::fuzz::ScratchName(".gipl");
    if (!zepris::fuzz::WriteScratch(name, data, size))
        return 0;
    zepris::GreyDialogFields fields;
    zepris::ReadGiplHeader(name.c_str(), fields);
    if (fields.headerSize != 256)
        __builtin_trap();
    return 0;
}
