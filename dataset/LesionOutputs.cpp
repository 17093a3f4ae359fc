#include "LesionOutputs.h"

#include "EvalText.h"

namespace zepris {

std::string LesionCsvHeader(const std::string& hdColumn)
{
    return "case,label,kind,id,status,voxels,volume_mm3,box_min_x,box_min_y,box_min_z,box_max_x,box_max_y,"
           "box_max_z,centroid_x,centroid_y,centroid_z,centroid_world_x,centroid_world_y,centroid_world_z,"
           "merged_components,matched_ids,dice," +
           hdColumn + ",surface\n";
}

std::string LesionCsvHeaderFor(const std::vector<std::string>& measures)
{
    bool lesions = false;
    std::string hd;
    for (const std::string& m : measures) {
        lesions = lesions || m == "lesion_tp";
        if (m.compare(0, 9, "lesion_hd") == 0)
            hd = m.substr(7);
    }
    if (!lesions || hd.empty())
        return std::string();
    return LesionCsvHeader(hd);
}

Result<void> WriteLesionTable(const std::string& path, const std::string& header, const RunTables& run)
{
    return WriteFileAtomically(path, [&](const std::function<bool(const std::string&)>& write) {
        constexpr size_t kPiece = size_t(4) << 20;
        std::string text = header, why;
        std::vector<std::string> fields;
        bool written = true;
        for (const CaseResult& c : run.cases) {
            const bool read = c.lesionLines.ForEach(
                [&](const std::string& line) {
                    std::string bad;
                    if (!run.csvSafe || !ParseCsvLine(line, fields, bad) || fields.size() < 2) {
                        text += line + "\n";
                    } else {
                        const size_t rest = CsvField(fields[0]).size() + 1 + CsvField(fields[1]).size();
                        text += CsvField(SpreadsheetSafe(fields[0])) + "," + CsvField(SpreadsheetSafe(fields[1])) +
                                line.substr(rest) + "\n";
                    }
                    if (text.size() >= kPiece) {
                        written = write(text);
                        text.clear();
                    }
                    return written;
                },
                why);
            if (!read || !written)
                return why;
        }
        write(text);
        return std::string();
    });
}

std::string LesionLine(const std::string& caseName, const std::string& label, const evaluation::LabelView& view,
                       const VolumeGeometry* geometry, const evaluation::LesionRecord& r, const char* surface)
{
    std::string line = CsvField(caseName) + "," + CsvField(label) + "," + (r.reference ? "reference" : "prediction") +
                       "," + std::to_string(r.id) + "," + LesionStatusName(r.status) + "," +
                       std::to_string(r.voxels) + "," + NumberText(r.volume);
    for (int k = 0; k < 3; ++k)
        line += "," + std::to_string(r.box.lo[k]);
    for (int k = 0; k < 3; ++k)
        line += "," + std::to_string(r.box.hi[k] - 1);
    for (int k = 0; k < 3; ++k)
        line += "," + NumberText(r.centroid[k]);
    for (int row = 0; row < 3; ++row) {
        double w = geometry ? geometry->origin[row] : 0.0;
        for (int a = 0; a < 3; ++a) {
            const double d = geometry ? geometry->direction[row][a] : (row == a ? 1.0 : 0.0);
            w += d * view.spacing[a] * r.centroid[a];
        }
        line += "," + NumberText(w);
    }
    std::string matched;
    for (size_t i = 0; i < r.matched.size(); ++i)
        matched += (i ? " " : "") + std::to_string(r.matched[i]);
    return line + "," + std::to_string(r.parts) + "," + matched + "," + NumberText(r.dice) + "," + NumberText(r.hd) +
           "," + surface;
}

std::string LesionMapPath(const std::string& folder, const std::string& caseName, const std::string& label)
{
    std::string name = caseName + "_" + label;
    for (char& c : name)
        if (c == '/' || c == '\\')
            c = '_';
    return folder + (folder.back() == '/' ? "" : "/") + name + ".nii.gz";
}

std::string LesionDefinitionsHelp()
{
    return "\nLesion-wise measures (--lesions RULE), per label or region:\n"
           "Lesions are the connected components of A, components those of B\n"
           "(--lesion-connectivity 6, 18 or 26 neighbours; default 26). Sizes are\n"
           "mm^3 (voxels times the spacing's product) or voxels, as the option says.\n"
           "A lesion counts only when its size is greater than the minimum: one of\n"
           "exactly the minimum is ignored, left out of every score, and a component\n"
           "that matches only ignored lesions is neither TP nor FP. A component under\n"
           "the minimum is dropped before matching.\n"
           "Rules:\n"
           "  overlap:N        a component matches every lesion it shares >= N voxels\n"
           "                   with (N=1: the ISLES, ATLAS and WMH rule)\n"
           "  iou:T            one-to-one, greedy: pairs with IoU > T taken in\n"
           "                   decreasing IoU, each lesion and component used once\n"
           "  iou:T,optimal    one-to-one with the largest summed IoU over pairs with\n"
           "                   IoU > T (Hungarian algorithm)\n"
           "  dilate:D         BraTS 2023: A is dilated D times by the 18-neighbourhood\n"
           "                   (3x3x3 cross plus edges), in voxel steps whatever the\n"
           "                   spacing; lesions whose dilations touch become one lesion;\n"
           "                   a component meeting a lesion's dilated footprint matches\n"
           "                   it, and one component may match several lesions\n"
           "  brats-gli, brats-ssa, brats-ped  dilate:3, minimum 50 mm^3\n"
           "  brats-men        dilate:1, minimum 50 mm^3\n"
           "  brats-met        dilate:1, minimum 2 mm^3\n"
           "  The presets follow the published evaluation code where its description\n"
           "  differs: the minimum is in mm^3 although described in voxels, a lesion of\n"
           "  exactly the minimum is left out, a component may count for two lesions,\n"
           "  and the penalty is 374 mm.\n"
           "A counted lesion is TP when it matched a component, else FN; a component\n"
           "is TP when it matched a counted lesion, else FP (or ignored, above).\n"
           "Per lesion: dice and hdP of the lesion against the union of its matched\n"
           "components, the whole-mask measures on just those voxels. A FN lesion and\n"
           "a FP component have dice 0 and hdP = the penalty (--lesion-penalty MM;\n"
           "default inf for overlap and iou, 374 for dilate and the presets).\n"
           "  lesion_dice, lesion_hdP = (sum over counted lesions + FP x (0, penalty))\n"
           "    / (counted lesions + FP); nothing on either side gives 1 and 0\n"
           "  lesion_precision = TP/(TP+FP), lesion_recall = TP/(TP+FN) with TP counted\n"
           "    in lesions (nan for 0/0); lesion_f1 = 2TP/(2TP+FP+FN), 1 when all are 0\n"
           "  lesion_fp_volume_mm3, lesion_fn_volume_mm3: the FP components' and the FN\n"
           "    lesions' volumes; lesion_count_difference = |components - lesions|\n"
           "lesions.csv: one row per lesion and component with its status (TP, FN, FP,\n"
           "ignored), size, box (voxel indices, inclusive), centroid in voxels and in\n"
           "world mm, matched ids and its dice and hdP (nan for a matched component,\n"
           "whose scores are its lesions'). --lesion-maps writes OUT/lesion_maps/\n"
           "CASE_LABEL.nii.gz on the reference's grid: 1 detected lesion, 2 missed\n"
           "lesion, 3 FP component, 4 matching component outside the reference,\n"
           "5 ignored.\n"
           "\nSurfaces (--surface voxels|surfels; the presets use surfels): with surfels,\n"
           "every distance measure is taken between surface elements, the surface\n"
           "definition of the surface distances and the surface Dice of Nikolov et al.\n"
           "2021 (surfaces as elements that each carry an area). What is computed:\n"
           "  surfel     a cube of 2x2x2 voxels, one per corner the 8 voxels share (a\n"
           "             voxel outside the image is outside), whose voxels are neither\n"
           "             all inside nor all outside the mask; its point is that corner\n"
           "  area       mm^2 of the surface inside the cube, from its 8 voxels alone:\n"
           "             triangles through the midpoints (in mm) of the cube's edges\n"
           "             that join an inside and an outside voxel (marching cubes at\n"
           "             level 1/2), built on the side of at most 4 voxels (the inside\n"
           "             when 4 are in: a cube and its complement hold one surface);\n"
           "             that side's voxels are cut off in groups joined by cube edges\n"
           "             (two on a face diagonal: each alone). Flat polygons for 1, 2\n"
           "             (an edge) or 4 (a face, or a corner and its 3 neighbours)\n"
           "             voxels; 3 in an L: the triangle of the midpoints on the 3\n"
           "             edges leaving the L's face, plus the flat rest; 4 in a path\n"
           "             along all three axes: the fan of triangles from a midpoint at\n"
           "             an end of the path on the edge parallel to the path's middle\n"
           "             step. The area is the sum of the triangles' areas (as the\n"
           "             surface-distance library of Nikolov et al. gives every cube)\n"
           "  distance   from each surfel point of one mask to the nearest surfel point\n"
           "             of the other, exact Euclidean in mm\n"
           "  PP         the first distance, ascending, at which the running area\n"
           "             reaches P% of the surface's total; hd, hdP and the _mean and\n"
           "             _pooled forms from these as with voxels\n"
           "  means      area-weighted; nsd = (area of A within T of B + area of B\n"
           "             within T of A) / (area of A + area of B), within meaning <= T\n"
           "The _boundary_voxels columns count surfels. A digital ball of radius r has\n"
           "about 1.1 times 4 pi r^2 of area (flat triangles over a curved surface).\n";
}

}  // namespace zepris
