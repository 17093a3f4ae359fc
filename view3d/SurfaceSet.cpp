// The surface build with VTK.  The volume's 0/255 mirror is wrapped without a
// copy as the unsigned-char point scalars of a vtkImageData; the stages run
// one after the other and the stripped result is copied into the slot.  With
// a progress tick the stages run on a worker thread while the caller ticks.
#include "view3d/SurfaceSet.h"

#include <vtkCellArray.h>
#include <vtkCellArrayIterator.h>
#include <vtkDataArray.h>
#include <vtkDecimatePro.h>
#include <vtkImageData.h>
#include <vtkMarchingCubes.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataNormals.h>
#include <vtkSmartPointer.h>
#include <vtkSmoothPolyDataFilter.h>
#include <vtkStripper.h>
#include <vtkUnsignedCharArray.h>

#include <cstdint>
#include <cstdio>
#include <future>
#include <system_error>
#include <limits>
#include <utility>

#include "VoxData/LabelVolume.h"
#include "view3d/SurfaceColor.h"

namespace zepris {

namespace {

const SurfaceMesh kEmptyMesh;

// Point normals computed from the triangles, without splitting sharp edges
// (splitting would duplicate points and break the strips into pieces).
vtkSmartPointer<vtkPolyData> RecomputeNormals(vtkPolyData* input)
{
    vtkNew<vtkPolyDataNormals> normals;
    normals->SetInputData(input);
    normals->ComputePointNormalsOn();
    normals->ComputeCellNormalsOff();
    normals->SplittingOff();
    // The contour's triangles are consistently ordered already; the normals
    // then point the same way as the contour's gradient normals (outwards).
    normals->ConsistencyOff();
    normals->AutoOrientNormalsOff();
    normals->Update();
    return normals->GetOutput();
}

// Copies points, point normals and strips of the stripper's output.
bool CopyMesh(vtkPolyData* surface, SurfaceMesh& mesh)
{
    mesh.Clear();
    vtkPoints* points = surface->GetPoints();
    vtkDataArray* normals = surface->GetPointData()->GetNormals();
    vtkCellArray* strips = surface->GetStrips();
    const vtkIdType n = points ? points->GetNumberOfPoints() : 0;
    if (n == 0 || !strips || strips->GetNumberOfCells() == 0)
        return true;
    if (n > std::numeric_limits<int32_t>::max() || !normals || normals->GetNumberOfTuples() != n)
        return false;

    mesh.points.resize(size_t(n) * 3);
    mesh.normals.resize(size_t(n) * 3);
    double p[3];
    for (vtkIdType i = 0; i < n; ++i) {
        points->GetPoint(i, p);
        const double* v = normals->GetTuple3(i);
        for (int a = 0; a < 3; ++a) {
            mesh.points[size_t(i) * 3 + a] = float(p[a]);
            mesh.normals[size_t(i) * 3 + a] = float(v[a]);
        }
    }

    mesh.stripStarts.reserve(size_t(strips->GetNumberOfCells()) + 1);
    mesh.stripIndices.reserve(size_t(strips->GetNumberOfConnectivityIds()));
    mesh.stripStarts.push_back(0);
    auto it = vtkSmartPointer<vtkCellArrayIterator>::Take(strips->NewIterator());
    for (it->GoToFirstCell(); !it->IsDoneWithTraversal(); it->GoToNextCell()) {
        vtkIdType count;
        const vtkIdType* ids;
        it->GetCurrentCell(count, ids);
        for (vtkIdType k = 0; k < count; ++k)
            mesh.stripIndices.push_back(int32_t(ids[k]));
        mesh.stripStarts.push_back(int64_t(mesh.stripIndices.size()));
    }
    StripsToTriangles(mesh);
    return true;
}

}  // namespace

void StripsToTriangles(SurfaceMesh& mesh)
{
    mesh.triangles.clear();
    mesh.triangles.reserve(size_t(mesh.TriangleCount()) * 3);
    for (size_t s = 0; s + 1 < mesh.stripStarts.size(); ++s) {
        const int32_t* v = mesh.stripIndices.data() + mesh.stripStarts[s];
        const int64_t length = mesh.stripStarts[s + 1] - mesh.stripStarts[s];
        for (int64_t k = 0; k + 2 < length; ++k) {
            int32_t a = v[k], b = v[k + 1];
            const int32_t c = v[k + 2];
            if (a == b || b == c || a == c)
                continue;
            if (k & 1)
                std::swap(a, b);  // odd triangles of a strip turn the other way
            mesh.triangles.insert(mesh.triangles.end(), {a, b, c});
        }
    }
}

int64_t SurfaceMesh::TriangleCount() const
{
    int64_t total = 0;
    for (size_t s = 0; s + 1 < stripStarts.size(); ++s) {
        const int64_t length = stripStarts[s + 1] - stripStarts[s];
        if (length > 2)
            total += length - 2;
    }
    return total;
}

void SurfaceMesh::Clear()
{
    points.clear();
    normals.clear();
    stripStarts.clear();
    stripIndices.clear();
    triangles.clear();
}

SurfaceSet::SurfaceSet()
{
    BuildColorTable(colorTable_);
}

void SurfaceSet::SetColorTable(const float table[256][3])
{
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 3; ++k)
            colorTable_[i][k] = table[i][k];
}

void SurfaceSet::Clear()
{
    for (SurfaceMesh& mesh : slots_)
        mesh.Clear();
}

const SurfaceMesh& SurfaceSet::Slot(int slot) const
{
    return slot >= 1 && slot <= kSlotCount ? slots_[slot - 1] : kEmptyMesh;
}

const LabelVolume* SurfaceSet::Source(int slot) const
{
    return slot >= 1 && slot <= kSlotCount ? sources_[slot - 1] : nullptr;
}

int SurfaceSet::Build(const LabelVolume& volume, int slot, bool smooth, bool decimate, float target_reduction,
                      float aspect_ratio, float initial_error, float error_increment, int maximum_iterations,
                      int smooth_iterations, float relaxation_factor, float feature_angle)
{
    SurfaceOptions o;
    o.smooth = smooth;
    o.decimate = decimate;
    o.targetReduction = target_reduction;
    o.aspectRatio = aspect_ratio;
    o.initialError = initial_error;
    o.errorIncrement = error_increment;
    o.maximumIterations = maximum_iterations;
    o.smoothIterations = smooth_iterations;
    o.relaxationFactor = relaxation_factor;
    o.featureAngle = feature_angle;
    return Build(volume, slot, o);
}

namespace {

// The pipeline on the mirror's bytes (dims[0] x dims[1] x dims[2], only
// read): the surface into `mesh`, the contour's triangle count into
// `contourTriangles`.  1, or -1 with one line on the error stream.
int ExtractSurface(uint8_t* values, const int dims[3], const SurfaceOptions& options, SurfaceMesh& mesh,
                   int64_t& contourTriangles)
{
    const vtkIdType n = vtkIdType(dims[0]) * dims[1] * dims[2];
    // The mirror's bytes, shared with VTK (save = 1: VTK never frees them);
    // they outlive this function's pipeline, which is the only user.
    vtkNew<vtkUnsignedCharArray> scalars;
    scalars->SetNumberOfComponents(1);
    scalars->SetArray(values, n, 1);
    vtkNew<vtkImageData> image;
    image->SetDimensions(dims[0], dims[1], dims[2]);
    image->SetSpacing(1.0, 1.0, 1.0);
    image->SetOrigin(0.0, 0.0, 0.0);
    image->GetPointData()->SetScalars(scalars);

    std::fprintf(stderr, "marching cubes...\n");
    vtkNew<vtkMarchingCubes> contour;
    contour->SetInputData(image);
    contour->SetNumberOfContours(1);
    contour->SetValue(0, 128.0);
    contour->ComputeNormalsOn();
    contour->ComputeGradientsOff();
    contour->ComputeScalarsOff();
    contour->Update();
    vtkSmartPointer<vtkPolyData> surface = contour->GetOutput();
    contourTriangles = surface->GetNumberOfPolys();
    // An object without voxels gives no triangle: the later stages would
    // only complain about their empty input.
    const bool empty = contourTriangles == 0;

    if (options.decimate)
        std::fprintf(stderr, "decimation running...\n");
    if (options.decimate && !empty) {
        // vtkDecimatePro in place of the removed vtkDecimate (mapping in the
        // header): one error bound for the whole schedule of increasing
        // errors, topology kept, no splitting; the aspect ratio has no
        // counterpart.
        vtkNew<vtkDecimatePro> decimation;
        decimation->SetInputData(surface);
        decimation->SetTargetReduction(options.targetReduction);
        const int passes = options.maximumIterations > 1 ? options.maximumIterations : 1;
        const double bound = double(options.initialError) + double(passes - 1) * double(options.errorIncrement);
        decimation->SetMaximumError(bound > 0.0 ? bound : 0.0);
        decimation->PreserveTopologyOn();
        decimation->SplittingOff();
        decimation->BoundaryVertexDeletionOn();
        decimation->Update();
        surface = decimation->GetOutput();
        if (!surface->GetPointData()->GetNormals())
            surface = RecomputeNormals(surface);
    }

    if (options.smooth && !empty) {
        vtkNew<vtkSmoothPolyDataFilter> smoothing;
        smoothing->SetInputData(surface);
        smoothing->SetNumberOfIterations(options.smoothIterations > 0 ? options.smoothIterations : 0);
        smoothing->SetRelaxationFactor(options.relaxationFactor);
        smoothing->SetFeatureAngle(options.featureAngle);
        smoothing->FeatureEdgeSmoothingOff();
        smoothing->Update();
        // The smoothing moves the points but carries the contour's normals
        // over unchanged: recompute them so the lighting fits the surface.
        surface = RecomputeNormals(smoothing->GetOutput());
    }

    std::fprintf(stderr, "Num Tris = %lld\n", static_cast<long long>(contourTriangles));

    vtkNew<vtkStripper> stripper;
    stripper->SetInputData(surface);
    stripper->Update();
    if (!CopyMesh(stripper->GetOutput(), mesh)) {
        std::fprintf(stderr, "SurfaceSet::Build: the surface has too many points or no normals\n");
        return -1;
    }
    return 1;
}

}  // namespace

int SurfaceSet::Build(const LabelVolume& volume, int slot, const SurfaceOptions& options)
{
    if (slot < 1 || slot > kSlotCount) {
        std::fprintf(stderr, "SurfaceSet::Build: surface %d is not 1, 2 or 3\n", slot);
        return -1;
    }
    const std::shared_ptr<ImageData>& mirror = volume.GetImageData();
    const int64_t n = volume.VoxelTotal();
    if (!volume.Codes() || !mirror || !mirror->scalars || n <= 0 || mirror->scalars->count != n ||
        mirror->dims[0] != volume.DimX() || mirror->dims[1] != volume.DimY() || mirror->dims[2] != volume.DimZ()) {
        std::fprintf(stderr, "SurfaceSet::Build: the volume has no result codes to extract a surface from\n");
        return -1;
    }

    BuildColorTable(colorTable_);

    // The mirror stays alive (and unwritten: the caller only repaints) until
    // the pipeline has returned.
    const std::shared_ptr<ScalarArray> bytes = mirror->scalars;
    const int dims[3] = {mirror->dims[0], mirror->dims[1], mirror->dims[2]};
    SurfaceMesh mesh;
    int64_t triangles = 0;
    int result = -1;
    const SurfaceOptions chosen = options;  // the worker's own copy
    const auto extract = [&] { return ExtractSurface(bytes->values.get(), dims, chosen, mesh, triangles); };
    // The filters report progress too rarely to keep the caller's windows
    // painted (one pass of the smoothing or the stripping over a large
    // surface takes longer than a frame), so with a tick the pipeline runs on
    // a worker, which alone uses its VTK objects and its mesh, while this
    // thread ticks.  Without a thread to be had it runs here.
    std::future<int> done;
    if (progressTick) {
        try {
            done = std::async(std::launch::async, extract);
        } catch (const std::system_error&) {
        }
    }
    if (done.valid()) {
        while (done.wait_for(kTickWait) != std::future_status::ready)
            progressTick();
        result = done.get();
        progressTick();
    } else {
        result = extract();
    }
    contourTriangles_ = triangles;
    if (result != 1)
        return -1;
    slots_[slot - 1] = std::move(mesh);
    sources_[slot - 1] = &volume;
    return 1;
}

}  // namespace zepris
