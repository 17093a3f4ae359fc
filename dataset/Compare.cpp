#include "Compare.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "CommandLine.h"
#include "EvalResults.h"
#include "EvalText.h"
#include "ResultBridge.h"
#include "evaluation/Workers.h"

namespace zepris {

namespace {

const char kName[] = "zepris-eval compare";

std::string Num(double v)
{
    return std::isfinite(v) ? NumberText(v) : "null";
}

bool HasPrefix(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

// One bootstrap table of a label: the rows (positions in the label's case
// list) shared by its columns, each column a run's values of a measure.
struct Group {
    std::vector<uint32_t> rows;
    std::vector<std::pair<size_t, size_t>> columns;  // (run, measure)
    std::vector<double> means;                       // column-major, resamples each

    size_t Column(size_t run, size_t measure)
    {
        for (size_t c = 0; c < columns.size(); ++c)
            if (columns[c] == std::make_pair(run, measure))
                return c;
        columns.emplace_back(run, measure);
        return columns.size() - 1;
    }
};

}  // namespace

int MeasureDirection(const std::string& m)
{
    static const std::set<std::string> higher = {
        "dice", "jaccard", "sensitivity", "specificity", "precision", "cohen_kappa", "volume_similarity_overlap"};
    static const std::set<std::string> lower = {"assd", "masd", "mean_reference_to_test", "mean_test_to_reference"};
    if (higher.count(m) || HasPrefix(m, "nsd_"))
        return 1;
    if (lower.count(m) || HasPrefix(m, "hd") ||
        (m.size() > 1 && m[0] == 'p' && std::isdigit(static_cast<unsigned char>(m[1]))))
        return -1;
    return 0;
}

std::string SettingsDifference(const std::vector<RunFolder>& runs)
{
    // The settings that change what a measure's number means: the distance
    // settings, the surface definition and every lesion setting.  An object
    // (the lesion settings) is compared member by member, so the message
    // names the one that differs ("lesions.rule").
    std::vector<std::string> keys = {"percentile", "tolerances_mm", "empty_policy", "surface"};
    for (const RunFolder& r : runs)
        if (r.Options())
            for (const auto& m : r.Options()->members)
                if (m.first.find("lesion") != std::string::npos &&
                    std::find(keys.begin(), keys.end(), m.first) == keys.end())
                    keys.push_back(m.first);
    auto valueOf = [](const RunFolder& r, const std::string& key, const std::string& member) {
        const JsonValue* v = r.Options() ? r.Options()->Find(key) : nullptr;
        if (v && !member.empty())
            v = v->Find(member);
        return v ? JsonText(*v) : std::string("none");
    };
    auto differ = [&](const std::string& key, const std::string& member) {
        const std::string name = member.empty() ? key : key + "." + member;
        for (size_t i = 1; i < runs.size(); ++i) {
            const std::string a = valueOf(runs[0], key, member), b = valueOf(runs[i], key, member);
            if (a != b)
                return "the runs differ in " + name + ": " + runs[0].name + " has " + a + ", " + runs[i].name +
                       " has " + b;
        }
        return std::string();
    };
    for (const std::string& key : keys) {
        // The members of the object in any run, in their first order.
        std::vector<std::string> members;
        bool plain = false;
        for (const RunFolder& r : runs) {
            const JsonValue* v = r.Options() ? r.Options()->Find(key) : nullptr;
            if (!v || v->kind != JsonValue::Kind::kObject) {
                plain = plain || v;
                continue;
            }
            for (const auto& m : v->members)
                if (std::find(members.begin(), members.end(), m.first) == members.end())
                    members.push_back(m.first);
        }
        // A run without the object, or with another kind of value there,
        // differs in the object as a whole.
        std::string why = differ(key, "");
        if (!why.empty() && !plain && !members.empty()) {
            bool everyRun = true;
            for (const RunFolder& r : runs)
                everyRun = everyRun && r.Options() && r.Options()->Find(key);
            if (everyRun)
                for (const std::string& m : members)
                    if (!(why = differ(key, m)).empty())
                        break;
        }
        if (!why.empty())
            return why;
    }
    return std::string();
}

Comparison CompareRuns(const std::vector<RunFolder>& runs, const CompareSettings& settings)
{
    Comparison out;
    const size_t R = runs.size();
    for (const RunFolder& r : runs) {
        out.runNames.push_back(r.name);
        // Absolute, so a report made from another folder finds the runs.
        char* full = realpath(r.folder.c_str(), nullptr);
        out.runFolders.push_back(full ? full : r.folder);
        std::free(full);
    }
    // Names must tell the runs apart in the tables.
    for (size_t i = 0; i < R; ++i)
        for (size_t j = 0; j < i; ++j)
            if (out.runNames[i] == out.runNames[j]) {
                out.runNames[i] += "#" + std::to_string(i + 1);
                break;
            }
    std::vector<std::vector<int>> measureIndex;  // [measure][run]
    std::set<std::string> leftOut;
    for (const RunFolder& r : runs)
        for (const std::string& m : r.measures) {
            std::vector<int> where;
            for (const RunFolder& other : runs)
                where.push_back(other.MeasureIndex(m));
            if (std::find(where.begin(), where.end(), -1) != where.end())
                leftOut.insert(m);
            else if (std::find(out.measures.begin(), out.measures.end(), m) == out.measures.end()) {
                out.measures.push_back(m);
                measureIndex.push_back(where);
            }
        }
    out.measuresLeftOut.assign(leftOut.begin(), leftOut.end());
    for (const RunFolder& r : runs)
        for (const std::string& l : r.labels)
            if (std::find(out.labels.begin(), out.labels.end(), l) == out.labels.end())
                out.labels.push_back(l);

    // The cases measured in every run.
    std::set<std::string> names;
    for (const RunFolder& r : runs)
        for (const RunCase& c : r.cases)
            names.insert(c.name);
    std::vector<std::string> common;
    for (const std::string& n : names) {
        Unpaired u;
        u.caseName = n;
        for (size_t r = 0; r < R; ++r) {
            const RunCase* c = runs[r].Case(n);
            if (!c)
                u.where.push_back("missing from " + out.runNames[r]);
            else if (!c->error.empty())
                u.where.push_back("failed in " + out.runNames[r] + ": " + c->error);
        }
        if (u.where.empty())
            common.push_back(n);
        else
            out.unpaired.push_back(u);
    }
    out.commonCases = int64_t(common.size());

    const size_t M = out.measures.size();
    for (const std::string& label : out.labels) {
        // The common cases with this label in every run.
        std::vector<std::vector<const RunRow*>> rows;  // [case][run]
        for (const std::string& n : common) {
            std::vector<const RunRow*> r(R);
            Unpaired u;
            u.caseName = n;
            u.label = label;
            size_t present = 0;
            for (size_t k = 0; k < R; ++k) {
                r[k] = runs[k].Case(n)->Row(label);
                if (r[k])
                    ++present;
                else
                    u.where.push_back("label missing from " + out.runNames[k]);
            }
            if (present == R)
                rows.push_back(r);
            else if (present > 0)
                out.unpaired.push_back(u);
        }
        auto value = [&](size_t i, size_t run, size_t m) { return rows[i][run]->values[size_t(measureIndex[m][run])]; };

        // Bootstrap tables: columns sharing the same finite rows share one table.
        std::map<std::vector<uint32_t>, Group> groups;
        struct PairRef {
            size_t stats;
            Group* group;
            size_t colA, colB;
        };
        std::vector<PairRef> pairRefs;
        struct RankRef {
            size_t stats;
            Group* group;
            size_t measure;
            std::vector<size_t> cols;
        };
        std::vector<RankRef> rankRefs;
        for (size_t m = 0; m < M; ++m) {
            for (size_t a = 0; a < R; ++a)
                for (size_t b = a + 1; b < R; ++b) {
                    PairStats p;
                    p.runA = a;
                    p.runB = b;
                    p.label = label;
                    p.measure = out.measures[m];
                    p.direction = MeasureDirection(p.measure);
                    std::vector<uint32_t> valid;
                    for (size_t i = 0; i < rows.size(); ++i) {
                        const double va = value(i, a, m), vb = value(i, b, m);
                        p.undefinedA += !std::isfinite(va);
                        p.undefinedB += !std::isfinite(vb);
                        if (std::isfinite(va) && std::isfinite(vb)) {
                            valid.push_back(uint32_t(i));
                            p.a.push_back(va);
                            p.b.push_back(vb);
                        }
                    }
                    p.n = int64_t(valid.size());
                    Group& g = groups[valid];
                    g.rows = valid;
                    pairRefs.push_back({out.pairs.size(), &g, g.Column(a, m), g.Column(b, m)});
                    out.pairs.push_back(std::move(p));
                }
            if (R >= 3) {
                RankStats s;
                s.label = label;
                s.measure = out.measures[m];
                std::vector<uint32_t> valid;
                for (size_t i = 0; i < rows.size(); ++i) {
                    bool finite = true;
                    for (size_t r = 0; r < R; ++r)
                        finite = finite && std::isfinite(value(i, r, m));
                    if (finite)
                        valid.push_back(uint32_t(i));
                }
                s.n = int64_t(valid.size());
                s.undefined = int64_t(rows.size()) - s.n;
                Group& g = groups[valid];
                g.rows = valid;
                RankRef ref{out.ranks.size(), &g, m, {}};
                for (size_t r = 0; r < R; ++r)
                    ref.cols.push_back(g.Column(r, m));
                rankRefs.push_back(ref);
                out.ranks.push_back(std::move(s));
            }
        }
        const size_t B = size_t(std::max(settings.resamples, 0));
        for (auto& entry : groups) {
            Group& g = entry.second;
            std::vector<double> table(g.rows.size() * g.columns.size());
            for (size_t i = 0; i < g.rows.size(); ++i)
                for (size_t c = 0; c < g.columns.size(); ++c)
                    table[i * g.columns.size() + c] = value(g.rows[i], g.columns[c].first, g.columns[c].second);
            g.means = BootstrapMeans(table.data(), g.rows.size(), g.columns.size(), settings.seed, settings.resamples,
                                     settings.threads);
        }
        for (const PairRef& ref : pairRefs) {
            PairStats& p = out.pairs[ref.stats];
            std::vector<double> d(p.a.size());
            double sumA = 0, sumB = 0, sumD = 0;
            for (size_t i = 0; i < d.size(); ++i) {
                d[i] = p.b[i] - p.a[i];
                sumA += p.a[i];
                sumB += p.b[i];
                sumD += d[i];
                const bool tie = std::fabs(d[i]) <= settings.tieTolerance;
                const bool bBetter = p.direction < 0 ? d[i] < 0 : d[i] > 0;
                ++(tie ? p.ties : bBetter ? p.wins : p.losses);
            }
            const double n = double(d.size());
            p.meanA = d.empty() ? NAN : sumA / n;
            p.meanB = d.empty() ? NAN : sumB / n;
            p.meanDifference = d.empty() ? NAN : sumD / n;
            std::vector<double> boot(B);
            const double* ma = ref.group->means.data() + ref.colA * B;
            const double* mb = ref.group->means.data() + ref.colB * B;
            for (size_t k = 0; k < B; ++k)
                boot[k] = mb[k] - ma[k];
            p.ci = MeanInterval(d, std::move(boot), settings.level, settings.method);
            p.medianDifference = Median(d);
            p.medianCi = MedianOrderInterval(d, settings.level);
            p.wilcoxon = WilcoxonSignedRank(d);
            if (d.empty())
                p.wilcoxon.p = NAN;
        }
        for (const RankRef& ref : rankRefs) {
            RankStats& s = out.ranks[ref.stats];
            const int direction = MeasureDirection(s.measure) < 0 ? -1 : 1;
            s.probability.assign(R, std::vector<double>(R, 0.0));
            auto ranksOf = [&](const std::vector<double>& means) {
                std::vector<int> rank(R, 1);
                for (size_t r = 0; r < R; ++r)
                    for (size_t o = 0; o < R; ++o)
                        if (direction * (means[o] - means[r]) > 0)
                            ++rank[r];
                return rank;
            };
            if (s.n == 0) {
                s.observedRank.assign(R, 0);
                for (auto& row : s.probability)
                    std::fill(row.begin(), row.end(), NAN);
                continue;
            }
            std::vector<double> means(R);
            for (size_t k = 0; k < B; ++k) {
                for (size_t r = 0; r < R; ++r)
                    means[r] = ref.group->means[ref.cols[r] * B + k];
                const std::vector<int> rank = ranksOf(means);
                for (size_t r = 0; r < R; ++r)
                    s.probability[r][size_t(rank[r] - 1)] += 1;
            }
            for (auto& row : s.probability)
                for (double& v : row)
                    v /= double(B);
            for (size_t r = 0; r < R; ++r) {
                double sum = 0;
                for (uint32_t i : ref.group->rows)
                    sum += value(i, r, ref.measure);
                means[r] = sum / double(s.n);
            }
            s.observedRank = ranksOf(means);
        }
    }
    // Holm over every comparison with a p-value, in the order listed.
    std::vector<double> p;
    for (const PairStats& s : out.pairs)
        p.push_back(s.wilcoxon.p);
    const std::vector<double> adjusted = HolmAdjust(p);
    for (size_t i = 0; i < out.pairs.size(); ++i)
        out.pairs[i].holmP = adjusted[i];

    std::string settingsJson = "{";
    if (!runs.empty() && runs[0].Options()) {
        bool first = true;
        for (const auto& m : runs[0].Options()->members) {
            settingsJson += (first ? "" : ", ") + JsonString(m.first) + ": " + JsonText(m.second);
            first = false;
        }
    }
    out.settingsJson = settingsJson + "}";
    return out;
}

namespace {

void Row(std::string& out, const std::string& prefix, const char* statistic, double v)
{
    out += prefix + statistic + "," + NumberText(v) + "\n";
}

}  // namespace

std::string CompareCsv(const Comparison& c)
{
    std::string out = "run_a,run_b,label,measure,statistic,value\n";
    for (const PairStats& p : c.pairs) {
        const std::string prefix = CsvField(c.runNames[p.runA]) + "," + CsvField(c.runNames[p.runB]) + "," +
                                   CsvField(p.label) + "," + CsvField(p.measure) + ",";
        Row(out, prefix, "n", double(p.n));
        Row(out, prefix, "undefined_a", double(p.undefinedA));
        Row(out, prefix, "undefined_b", double(p.undefinedB));
        Row(out, prefix, "mean_a", p.meanA);
        Row(out, prefix, "mean_b", p.meanB);
        Row(out, prefix, "mean_difference", p.meanDifference);
        Row(out, prefix, "ci_low", p.ci.low);
        Row(out, prefix, "ci_high", p.ci.high);
        Row(out, prefix, "median_difference", p.medianDifference);
        Row(out, prefix, "median_ci_low", p.medianCi.low);
        Row(out, prefix, "median_ci_high", p.medianCi.high);
        Row(out, prefix, "median_ci_coverage", p.medianCi.coverage);
        Row(out, prefix, "wilcoxon_n", double(p.wilcoxon.n));
        Row(out, prefix, "wilcoxon_zeros", double(p.wilcoxon.zeros));
        Row(out, prefix, "wilcoxon_w_plus", p.wilcoxon.wPlus);
        Row(out, prefix, "wilcoxon_z", p.wilcoxon.z);
        Row(out, prefix, "wilcoxon_exact", p.wilcoxon.exact ? 1 : 0);
        Row(out, prefix, "p", p.wilcoxon.p);
        Row(out, prefix, "p_holm", p.holmP);
        Row(out, prefix, "wins", double(p.wins));
        Row(out, prefix, "ties", double(p.ties));
        Row(out, prefix, "losses", double(p.losses));
    }
    for (const RankStats& s : c.ranks)
        for (size_t r = 0; r < c.runNames.size(); ++r) {
            const std::string prefix =
                CsvField(c.runNames[r]) + ",," + CsvField(s.label) + "," + CsvField(s.measure) + ",";
            Row(out, prefix, "rank_n", double(s.n));
            Row(out, prefix, "rank_undefined", double(s.undefined));
            Row(out, prefix, "observed_rank", double(s.observedRank[r]));
            for (size_t k = 0; k < s.probability[r].size(); ++k)
                Row(out, prefix, ("p_rank_" + std::to_string(k + 1)).c_str(), s.probability[r][k]);
        }
    return out;
}

std::string CompareJson(const Comparison& c, const CompareSettings& s)
{
    std::ostringstream o;
    o << "{\n  \"tool\": \"zepris-eval compare\",\n  \"runs\": [";
    for (size_t r = 0; r < c.runNames.size(); ++r)
        o << (r ? ", " : "") << "{\"name\": " << JsonString(c.runNames[r])
          << ", \"folder\": " << JsonString(c.runFolders[r]) << "}";
    o << "],\n  \"settings\": " << c.settingsJson << ",\n";
    o << "  \"method\": {\"difference\": \"B - A over the cases where both values are finite\", "
         "\"mean_interval\": {\"method\": "
      << JsonString(IntervalMethodName(s.method)) << ", \"level\": " << NumberText(s.level)
      << ", \"resamples\": " << s.resamples << ", \"seed\": " << s.seed
      << ", \"unit\": \"paired case\", \"generator\": \"SplitMix64, state hashed from (seed, resample)\"}, "
         "\"median_interval\": \"distribution-free order-statistic interval (binomial, p = 1/2); null when too "
         "few cases\", \"test\": \"Wilcoxon signed-rank, two-sided, zero differences dropped; exact for n <= 50 "
         "without ties or zeros, else normal approximation with tie and continuity correction\", "
         "\"adjustment\": \"Holm over the family\", \"tie_tolerance\": "
      << NumberText(s.tieTolerance)
      << ", \"win\": \"B better than A by more than the tolerance (higher or lower as the measure's direction "
         "says; no direction: higher)\", \"ranking\": \"rank of the mean per bootstrap resample of the cases "
         "finite in every run (same seed); equal means share the better rank\"},\n";
    o << "  \"pairing\": {\"common_cases\": " << c.commonCases << ", \"unpaired\": [";
    for (size_t i = 0; i < c.unpaired.size(); ++i) {
        const Unpaired& u = c.unpaired[i];
        o << (i ? "," : "") << "\n    {\"case\": " << JsonString(u.caseName);
        if (!u.label.empty())
            o << ", \"label\": " << JsonString(u.label);
        o << ", \"why\": [";
        for (size_t k = 0; k < u.where.size(); ++k)
            o << (k ? ", " : "") << JsonString(u.where[k]);
        o << "]}";
    }
    o << "]},\n  \"measures_left_out\": [";
    for (size_t i = 0; i < c.measuresLeftOut.size(); ++i)
        o << (i ? ", " : "") << JsonString(c.measuresLeftOut[i]);
    size_t members = 0;
    for (const PairStats& p : c.pairs)
        members += !std::isnan(p.wilcoxon.p);
    o << "],\n  \"family\": {\"size\": " << members
      << ", \"members\": \"[run_a, run_b, label, measure] of every comparison with a p-value\", \"list\": [";
    bool first = true;
    for (const PairStats& p : c.pairs)
        if (!std::isnan(p.wilcoxon.p)) {
            o << (first ? "" : ",") << "\n    [" << JsonString(c.runNames[p.runA]) << ", "
              << JsonString(c.runNames[p.runB]) << ", " << JsonString(p.label) << ", " << JsonString(p.measure) << "]";
            first = false;
        }
    o << "]},\n  \"comparisons\": [";
    for (size_t i = 0; i < c.pairs.size(); ++i) {
        const PairStats& p = c.pairs[i];
        o << (i ? "," : "") << "\n    {\"run_a\": " << JsonString(c.runNames[p.runA])
          << ", \"run_b\": " << JsonString(c.runNames[p.runB]) << ", \"label\": " << JsonString(p.label)
          << ", \"measure\": " << JsonString(p.measure) << ", \"better\": \""
          << (p.direction > 0   ? "higher"
              : p.direction < 0 ? "lower"
                                : "none")
          << "\", \"n\": " << p.n << ", \"undefined_a\": " << p.undefinedA << ", \"undefined_b\": " << p.undefinedB
          << ", \"mean_a\": " << Num(p.meanA) << ", \"mean_b\": " << Num(p.meanB)
          << ", \"mean_difference\": " << Num(p.meanDifference) << ", \"ci\": [" << Num(p.ci.low) << ", "
          << Num(p.ci.high) << "], \"median_difference\": " << Num(p.medianDifference) << ", \"median_ci\": ["
          << Num(p.medianCi.low) << ", " << Num(p.medianCi.high)
          << "], \"median_ci_coverage\": " << Num(p.medianCi.coverage) << ", \"wilcoxon\": {\"n\": " << p.wilcoxon.n
          << ", \"zeros\": " << p.wilcoxon.zeros << ", \"w_plus\": " << Num(p.wilcoxon.wPlus)
          << ", \"z\": " << Num(p.wilcoxon.z) << ", \"method\": \"" << (p.wilcoxon.exact ? "exact" : "normal")
          << "\", \"p\": " << Num(p.wilcoxon.p) << ", \"p_holm\": " << Num(p.holmP) << "}, \"wins\": " << p.wins
          << ", \"ties\": " << p.ties << ", \"losses\": " << p.losses << "}";
    }
    o << "\n  ],\n  \"ranking\": [";
    for (size_t i = 0; i < c.ranks.size(); ++i) {
        const RankStats& s = c.ranks[i];
        o << (i ? "," : "") << "\n    {\"label\": " << JsonString(s.label) << ", \"measure\": " << JsonString(s.measure)
          << ", \"n\": " << s.n << ", \"undefined\": " << s.undefined << ", \"runs\": [";
        for (size_t r = 0; r < c.runNames.size(); ++r) {
            o << (r ? ", " : "") << "{\"run\": " << JsonString(c.runNames[r])
              << ", \"observed_rank\": " << s.observedRank[r] << ", \"rank_probability\": [";
            for (size_t k = 0; k < s.probability[r].size(); ++k)
                o << (k ? ", " : "") << Num(s.probability[r][k]);
            o << "]}";
        }
        o << "]}";
    }
    o << (c.ranks.empty() ? "]\n}\n" : "\n  ]\n}\n");
    return o.str();
}

std::string CompareHelp()
{
    return "Usage: zepris-eval compare RUN_A RUN_B [RUN ...] -o OUT [options]\n"
           "\n"
           "Compares zepris-eval output folders of several methods over the same cases,\n"
           "paired by case and label, and writes into OUT:\n"
           "  compare.csv   run_a,run_b,label,measure,statistic,value for every pair of\n"
           "                runs, label and measure (B - A): n, undefined counts, means,\n"
           "                mean difference with its bootstrap interval, median difference\n"
           "                with its order-statistic interval, Wilcoxon signed-rank p and\n"
           "                its Holm adjustment over the family, wins, ties, losses; with\n"
           "                three runs or more, each run's bootstrap rank probabilities\n"
           "  compare.json  the same, with the method of every interval, the pairing and\n"
           "                the family of the adjustment written out\n"
           "Options:\n"
           "  -o, --output DIR      the output folder (created when missing)\n"
           "      --ci LEVEL        interval level (default 0.95)\n"
           "      --ci-method M     bca (default) or percentile\n"
           "      --bootstrap N     resamples (default 10000)\n"
           "      --seed S          the generator's seed (default 20261215)\n"
           "      --tie T           |B - A| <= T counts as a tie (default 0)\n"
           "      --strict          refuse cases missing from a run or failed in one\n"
           "  -j, --jobs N          threads (default: the cores); results do not depend on it\n"
           "  -q, --quiet           no summary line\n"
           "Runs measured with a different percentile, tolerance, empty-mask policy,\n"
           "surface definition or lesion setting are not compared (the message names\n"
           "the setting, such as lesions.rule). Exit status: 0; 1 when cases were\n"
           "unpaired (listed; the common cases are compared); 2 usage; 3 refused,\n"
           "nothing written.\n";
}

int RunCompareCli(const std::vector<std::string>& args, FILE* messages)
{
    std::vector<std::string> folders;
    std::string output, error;
    CompareSettings settings;
    settings.threads = evaluation::AvailableCpus();
    bool strict = false, quiet = false;
    auto usage = [&](const std::string& why) {
        std::fprintf(messages, "%s: %s\nTry 'zepris-eval compare --help'.\n", kName, why.c_str());
        return 2;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        cli::OptionWord word(args, i);
        const std::string& name = word.name;
        const std::string& value = word.value;
        double number = 0;
        if (name == "-h" || name == "--help") {
            std::fputs(CompareHelp().c_str(), messages);
            return 0;
        } else if (name == "--strict") {
            strict = true;
        } else if (name == "-q" || name == "--quiet") {
            quiet = true;
        } else if (name == "-o" || name == "--output") {
            if (!word.NeedValue(error))
                return usage(error);
            output = value;
        } else if (name == "--ci") {
            if (!word.NeedValue(error))
                return usage(error);
            if (!ParseNumber(value, number) || !(number > 0 && number < 1))
                return usage("bad interval level \"" + value + "\" (between 0 and 1, such as 0.95)");
            settings.level = number;
        } else if (name == "--ci-method") {
            if (!word.NeedValue(error))
                return usage(error);
            if (value == "bca" || value == "BCa")
                settings.method = IntervalMethod::kBca;
            else if (value == "percentile")
                settings.method = IntervalMethod::kPercentile;
            else
                return usage("unknown interval method \"" + value + "\" (bca or percentile)");
        } else if (name == "--bootstrap") {
            if (!word.NeedValue(error))
                return usage(error);
            if (!ParseNumber(value, number) || number < 1 || number > 1e7 || number != std::floor(number))
                return usage("bad resample count \"" + value + "\" (1 to 10000000)");
            settings.resamples = int(number);
        } else if (name == "--seed") {
            if (!word.NeedValue(error))
                return usage(error);
            if (value.empty() || value.size() > 19 || value.find_first_not_of("0123456789") != std::string::npos)
                return usage("bad seed \"" + value + "\" (a whole number)");
            settings.seed = std::stoull(value);
        } else if (name == "--tie") {
            if (!word.NeedValue(error))
                return usage(error);
            if (!ParseNumber(value, number) || number < 0)
                return usage("bad tie tolerance \"" + value + "\" (0 or more)");
            settings.tieTolerance = number;
        } else if (name == "-j" || name == "--jobs") {
            if (!word.NeedValue(error))
                return usage(error);
            if (!ParseNumber(value, number) || number < 1 || number > 1024 || number != std::floor(number))
                return usage("bad job count \"" + value + "\" (1 to 1024)");
            settings.threads = int(number);
        } else if (name.size() > 1 && name[0] == '-') {
            return usage("unknown option " + name);
        } else {
            folders.push_back(args[i]);
        }
        if (word.ValueUnused())
            return usage("unknown option " + args[i]);
    }
    if (output.empty())
        return usage("no output folder given (-o DIR)");
    if (folders.size() < 2)
        return usage("two run folders or more are needed");

    std::vector<RunFolder> runs(folders.size());
    for (size_t i = 0; i < folders.size(); ++i)
        if (!Took(ReadRunFolder(folders[i]), runs[i], error)) {
            std::fprintf(messages, "%s: %s\n", kName, error.c_str());
            return 3;
        }
    const std::string difference = SettingsDifference(runs);
    if (!difference.empty()) {
        std::fprintf(messages, "%s: %s; runs measured differently are not compared\n", kName, difference.c_str());
        return 3;
    }
    const Comparison c = CompareRuns(runs, settings);
    const size_t shown = std::min<size_t>(c.unpaired.size(), 20);
    for (size_t i = 0; i < shown; ++i) {
        const Unpaired& u = c.unpaired[i];
        std::string why;
        for (const std::string& w : u.where)
            why += (why.empty() ? "" : "; ") + w;
        std::fprintf(messages, "%s: case %s%s: %s\n", kName, u.caseName.c_str(),
                     u.label.empty() ? "" : (" label " + u.label).c_str(), why.c_str());
    }
    if (c.unpaired.size() > shown)
        std::fprintf(messages, "%s: ... and %zu more unpaired (all in compare.json)\n", kName,
                     c.unpaired.size() - shown);
    if (strict && !c.unpaired.empty()) {
        std::fprintf(messages, "%s: %zu unpaired cases or labels; --strict compares only fully paired runs\n", kName,
                     c.unpaired.size());
        return 3;
    }
    if (mkdir(output.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(messages, "%s: cannot create %s: %s\n", kName, output.c_str(), std::strerror(errno));
        return 3;
    }
    if (!Kept(WriteFileAtomically(FolderPath(output, "compare.csv"), CompareCsv(c)), error) ||
        !Kept(WriteFileAtomically(FolderPath(output, "compare.json"), CompareJson(c, settings)), error)) {
        std::fprintf(messages, "%s: %s\n", kName, error.c_str());
        return 3;
    }
    if (!quiet)
        std::fprintf(messages,
                     "%s: %zu runs, %lld common cases, %zu comparisons (%s %g intervals, %d resamples); "
                     "tables in %s\n",
                     kName, runs.size(), static_cast<long long>(c.commonCases), c.pairs.size(),
                     IntervalMethodName(settings.method), settings.level, settings.resamples, output.c_str());
    return c.unpaired.empty() ? 0 : 1;
}

}  // namespace zepris
