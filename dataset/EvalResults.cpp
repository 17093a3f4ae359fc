#include "EvalResults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "EvalText.h"
#include "Summary.h"
#include "VoxData/FileAccess.h"

namespace zepris {

namespace {

const char kJournalMagic[] = "# zepris-eval journal 2";

const char* Flag(bool b)
{
    return b ? "true" : "false";
}

std::string Joined(const std::vector<std::string>& fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i)
        line += (i ? "," : "") + CsvField(fields[i]);
    return line;
}

// A text field of a table: as it is, or made safe for a spreadsheet.
std::string TextField(const std::string& text, bool csvSafe)
{
    return CsvField(csvSafe ? SpreadsheetSafe(text) : text);
}

std::string ExtraTail(const std::vector<std::string>& extra, bool csvSafe = false)
{
    std::string tail;
    for (const std::string& e : extra)
        tail += "," + TextField(e, csvSafe);
    return tail;
}

// A trailing "warning" column is there only when some case of the run has a
// warning, so the tables of runs without any keep their columns.
bool AnyWarning(const RunTables& run)
{
    for (const CaseResult& c : run.cases)
        if (!c.warning.empty())
            return true;
    return false;
}

// `names`: with the label_name column after the label.
void AppendTidyRows(const RunTables& run, const CaseResult& c, const char* prefix, std::string& out, bool csvSafe,
                    bool warningColumn, bool names)
{
    const std::string name = TextField(c.name, csvSafe),
                      tail = ExtraTail(c.extra, csvSafe) + (warningColumn ? "," + CsvField(c.warning) : "");
    if (!c.error.empty()) {
        out += prefix + name + (names ? ",,,,,,," : ",,,,,,") + CsvField("error: " + c.error) + tail + "\n";
        return;
    }
    for (const LabelRow& row : c.rows) {
        const std::string label =
            TextField(row.label, csvSafe) + (names ? "," + TextField(row.labelName, csvSafe) : std::string());
        const std::string flags =
            std::string(",") + Flag(row.referenceEmpty) + "," + Flag(row.testEmpty) + "," + CsvField(row.status);
        for (size_t m = 0; m < run.measures.size(); ++m)
            out += prefix + name + "," + label + "," + CsvField(run.measures[m]) + "," +
                   NumberText(m < row.values.size() ? row.values[m] : std::nan("")) + flags + tail + "\n";
    }
}

// JSON has no infinities or NaN: those statistics are null (the counts say why).
std::string JsonNumber(double v)
{
    return std::isfinite(v) ? NumberText(v) : "null";
}

bool ParseBool(const std::string& text, bool& b)
{
    if (text == "true" || text == "false") {
        b = text == "true";
        return true;
    }
    return false;
}

bool ParseIndex(const std::string& text, int64_t& v)
{
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    v = std::stoll(text);
    return true;
}

}  // namespace

const char* EmptyStatus(bool referenceEmpty, bool testEmpty)
{
    if (referenceEmpty && testEmpty)
        return "both empty";
    if (referenceEmpty)
        return "reference empty";
    return testEmpty ? "test empty" : "ok";
}

bool HasLabelNames(const RunTables& run)
{
    for (const CaseResult& c : run.cases)
        for (const LabelRow& row : c.rows)
            if (!row.labelName.empty())
                return true;
    return false;
}

std::string TidyTable(const RunTables& run)
{
    const bool names = HasLabelNames(run), warnings = AnyWarning(run);
    std::string out = std::string(names ? "case,label,label_name," : "case,label,") +
                      "measure,value,reference_empty,test_empty,status" + ExtraTail(run.extraColumns, run.csvSafe) +
                      (warnings ? ",warning" : "") + "\n";
    for (const CaseResult& c : run.cases)
        AppendTidyRows(run, c, "", out, run.csvSafe, warnings, names);
    return out;
}

std::string WideTable(const RunTables& run)
{
    const bool names = HasLabelNames(run);
    std::string out = names ? "case,label,label_name,status,reference_empty,test_empty"
                            : "case,label,status,reference_empty,test_empty";
    for (const std::string& m : run.measures)
        out += "," + CsvField(m);
    const bool warnings = AnyWarning(run);
    out += ExtraTail(run.extraColumns, run.csvSafe) + (warnings ? ",warning" : "") + "\n";
    for (const CaseResult& c : run.cases) {
        const std::string name = TextField(c.name, run.csvSafe),
                          tail = ExtraTail(c.extra, run.csvSafe) + (warnings ? "," + CsvField(c.warning) : "");
        if (!c.error.empty()) {
            out += name + (names ? ",,," : ",,") + CsvField("error: " + c.error) + ",," +
                   std::string(run.measures.size(), ',') + tail + "\n";
            continue;
        }
        for (const LabelRow& row : c.rows) {
            out += name + "," + TextField(row.label, run.csvSafe) +
                   (names ? "," + TextField(row.labelName, run.csvSafe) : std::string()) + "," +
                   CsvField(row.status) + "," + Flag(row.referenceEmpty) + "," + Flag(row.testEmpty);
            for (size_t m = 0; m < run.measures.size(); ++m)
                out += "," + NumberText(m < row.values.size() ? row.values[m] : std::nan(""));
            out += tail + "\n";
        }
    }
    return out;
}

std::string SummaryJson(const RunTables& run, const std::string& options)
{
    // Labels in the order they first appear (the cases are in name order,
    // the labels of a case in ascending order, regions after them).
    std::vector<std::string> labels;
    std::map<std::string, std::vector<std::vector<double>>> values;
    std::map<std::string, std::string> names;  // the first name a label is given
    int64_t failed = 0, measured = 0;
    for (const CaseResult& c : run.cases) {
        if (!c.error.empty()) {
            ++failed;
            continue;
        }
        ++measured;
        for (const LabelRow& row : c.rows) {
            if (!row.labelName.empty() && names[row.label].empty())
                names[row.label] = row.labelName;
            auto it = values.find(row.label);
            if (it == values.end()) {
                labels.push_back(row.label);
                it = values.emplace(row.label, std::vector<std::vector<double>>(run.measures.size())).first;
            }
            for (size_t m = 0; m < run.measures.size(); ++m)
                it->second[m].push_back(m < row.values.size() ? row.values[m] : std::nan(""));
        }
    }
    std::ostringstream out;
    out << "{\n  \"tool\": \"zepris-eval\",\n  \"options\": " << options << ",\n";
    out << "  \"statistics\": {\"over\": \"finite values; +inf, -inf and NaN are counted beside\", "
           "\"sd\": \"sample (n - 1)\", \"quartiles\": \"linear interpolation between order statistics\", "
           "\"ci95\": {\"method\": \"percentile bootstrap of the mean\", \"resamples\": "
        << kBootstrapResamples << ", \"seed\": " << kBootstrapSeed << ", \"generator\": \"SplitMix64\"}},\n";
    out << "  \"cases\": {\"total\": " << run.cases.size() << ", \"measured\": " << measured
        << ", \"failed\": " << failed << "},\n";
    if (AnyWarning(run)) {
        out << "  \"warnings\": [";
        bool first = true;
        for (const CaseResult& c : run.cases)
            if (!c.warning.empty()) {
                out << (first ? "" : ", ") << "{\"case\": " << JsonString(c.name)
                    << ", \"warning\": " << JsonString(c.warning) << "}";
                first = false;
            }
        out << "],\n";
    }
    out << "  \"labels\": [";
    for (size_t l = 0; l < labels.size(); ++l) {
        out << (l ? "," : "") << "\n    {\"label\": " << JsonString(labels[l]);
        if (!names[labels[l]].empty())
            out << ", \"label_name\": " << JsonString(names[labels[l]]);
        out << ", \"measures\": [";
        const std::vector<std::vector<double>>& series = values[labels[l]];
        for (size_t m = 0; m < run.measures.size(); ++m) {
            const SummaryStats s = Summarize(series[m]);
            out << (m ? "," : "") << "\n      {\"measure\": " << JsonString(run.measures[m]) << ", \"n\": " << s.count
                << ", \"finite\": " << s.finite << ", \"inf\": " << s.positiveInfinite
                << ", \"-inf\": " << s.negativeInfinite << ", \"nan\": " << s.nan
                << ", \"mean\": " << JsonNumber(s.mean) << ", \"sd\": " << JsonNumber(s.sd)
                << ", \"min\": " << JsonNumber(s.min) << ", \"q1\": " << JsonNumber(s.q1)
                << ", \"median\": " << JsonNumber(s.median) << ", \"q3\": " << JsonNumber(s.q3)
                << ", \"max\": " << JsonNumber(s.max) << ", \"ci95\": [" << JsonNumber(s.ciLow) << ", "
                << JsonNumber(s.ciHigh) << "]}";
        }
        out << "\n    ]}";
    }
    out << (labels.empty() ? "]\n}\n" : "\n  ]\n}\n");
    return out.str();
}

std::string JournalHeader(const JournalInfo& info)
{
    return std::string(kJournalMagic) + "\n# options " + info.fingerprint + "\n# shard " +
           std::to_string(info.shardIndex) + "/" + std::to_string(info.shardCount) + "\n# measures " +
           Joined(info.measures) + "\n# extra " + Joined(info.extraColumns) + "\n# inputs " + info.inputs + " " +
           std::to_string(info.totalCases) + "\n# cases " + std::to_string(info.cases) + "\n# text " +
           (info.csvSafe ? "csv-safe" : "exact") + "\n";
}

bool WriteJournalBlock(const RunTables& run, const CaseResult& result,
                       const std::function<bool(const std::string& text, bool lesions)>& write, std::string& why)
{
    constexpr size_t kPiece = size_t(4) << 20;
    std::string out;
    AppendTidyRows(run, result, "R,", out, false, false, false);
    if (!result.warning.empty())
        out += "W," + CsvField(result.warning) + "\n";
    if (!result.lesionLines.Empty()) {
        if (!write(out, false)) {
            why = "cannot write the journal";
            return false;
        }
        out.clear();
        bool written = true;
        if (!result.lesionLines.ForEach(
                [&](const std::string& line) {
                    out += "L," + line + "\n";
                    if (out.size() >= kPiece) {
                        written = write(out, true);
                        out.clear();
                    }
                    return written;
                },
                why) ||
            !written || !write(out, true)) {
            if (why.empty())
                why = "cannot write the journal";
            return false;
        }
        out.clear();
    }
    // Label names on lines of their own, so that journals without names read as before.
    for (const LabelRow& row : result.rows)
        if (!row.labelName.empty())
            out += "N," + CsvField(result.name) + "," + CsvField(row.label) + "," + CsvField(row.labelName) + "\n";
    const size_t rows = result.error.empty() ? result.rows.size() * run.measures.size() : 1;
    out += "E," + CsvField(result.name) + "," + CsvField(result.inputs) + "," + std::to_string(rows) + "\n";
    if (!write(out, false)) {
        why = "cannot write the journal";
        return false;
    }
    return true;
}

std::string JournalBlock(const RunTables& run, const CaseResult& result)
{
    std::string out, why;
    WriteJournalBlock(
        run, result,
        [&](const std::string& text, bool) {
            out += text;
            return true;
        },
        why);
    return out;
}

std::string JournalEnd(size_t cases)
{
    return "# end " + std::to_string(cases) + "\n";
}

namespace {

// The journal's records: lines, except that a quoted field may hold line
// feeds (a file name can), so a record goes on while its quotes are open.
class RecordReader {
public:
    explicit RecordReader(const std::string& text) : text_(text) {}
    // The next whole record, without its line feed; false at the end or for
    // a last record cut short (no line feed after it).
    bool Next(std::string& record)
    {
        record.clear();
        size_t quotes = 0;
        for (;;) {
            const size_t end = text_.find('\n', at_);
            if (end == std::string::npos)
                return false;
            for (size_t i = at_; i < end; ++i)
                quotes += text_[i] == '"';
            record.append(text_, at_, end - at_);
            at_ = end + 1;
            if (quotes % 2 == 0)
                return true;
            record += '\n';
        }
    }
    int64_t Offset() const { return int64_t(at_); }

private:
    const std::string& text_;
    size_t at_ = 0;
};

}  // namespace

Result<Journal> ReadJournalText(const std::string& text)
{
    Journal journal;
    RecordReader in(text);
    std::string line, why;
    std::vector<std::string> fields;
    std::string missing;  // the header line not found
    auto headerLine = [&](const char* key, std::string& value) {
        const std::string prefix = std::string("# ") + key;
        // The key, then a space before its value (as written).
        if (!in.Next(line) || line.compare(0, prefix.size(), prefix) != 0 ||
            (line.size() > prefix.size() && line[prefix.size()] != ' ')) {
            missing = prefix;
            return false;
        }
        value = line.size() > prefix.size() ? line.substr(prefix.size() + 1) : std::string();
        return true;
    };
    if (!in.Next(line) || line != kJournalMagic) {
        return Failure{line.rfind("# zepris-eval journal ", 0) == 0 ? "a journal of another zepris-eval version"
                                                                    : "not a zepris-eval journal"};
    }
    std::string shard, measures, extra, inputs, cases, textForm;
    if (!headerLine("options", journal.info.fingerprint) || !headerLine("shard", shard) ||
        !headerLine("measures", measures) || !headerLine("extra", extra) || !headerLine("inputs", inputs) ||
        !headerLine("cases", cases) || !headerLine("text", textForm))
        return Failure{std::string("the journal has no \"") + missing + "\" line"};
    int64_t index = 0, count = 0;
    const size_t slash = shard.find('/');
    if (slash == std::string::npos || !ParseIndex(shard.substr(0, slash), index) ||
        !ParseIndex(shard.substr(slash + 1), count) || count < 1 || count > 1000000 || index >= count) {
        return Failure{"bad shard line in the journal"};
    }
    journal.info.shardIndex = int(index);
    journal.info.shardCount = int(count);
    const size_t space = inputs.find(' ');
    if (space == std::string::npos || space == 0 || !ParseIndex(inputs.substr(space + 1), journal.info.totalCases) ||
        !ParseIndex(cases, journal.info.cases) || journal.info.cases > journal.info.totalCases ||
        (textForm != "exact" && textForm != "csv-safe")) {
        return Failure{"bad inputs, cases or text line in the journal"};
    }
    journal.info.inputs = inputs.substr(0, space);
    journal.info.csvSafe = textForm == "csv-safe";
    if ((!measures.empty() && !ParseCsvLine(measures, journal.info.measures, why)) ||
        (!extra.empty() && !ParseCsvLine(extra, journal.info.extraColumns, why))) {
        return Failure{"bad header line in the journal: " + why};
    }
    const std::vector<std::string>& ms = journal.info.measures;
    const size_t extras = journal.info.extraColumns.size();
    journal.completeBytes = in.Offset();

    CaseResult current;
    size_t rowsRead = 0;
    bool started = false;
    while (in.Next(line)) {
        if (journal.finished)
            return Failure{"text after the end of the journal"};
        if (line.compare(0, 2, "R,") == 0) {
            if (!ParseCsvLine(line.substr(2), fields, why) || fields.size() != 7 + extras)
                return Failure{"bad row in the journal"};
            if (!started) {
                current = CaseResult();
                current.name = fields[0];
                current.extra.assign(fields.begin() + 7, fields.end());
                started = true;
            } else if (fields[0] != current.name || !current.error.empty() || !current.warning.empty()) {
                return Failure{"bad row in the journal"};
            }
            if (fields[6].compare(0, 7, "error: ") == 0) {
                if (rowsRead != 0)
                    return Failure{"an error row after the rows of its case in the journal"};
                // A failed case says why; without it the case would pass for measured.
                if (fields[6].size() == 7)
                    return Failure{"an error row without its reason in the journal"};
                current.error = fields[6].substr(7);
            } else {
                if (ms.empty())
                    return Failure{"a row in a journal without measures"};
                const size_t m = rowsRead % ms.size();
                if (fields[2] != ms[m])
                    return Failure{"journal rows out of measure order"};
                if (m == 0) {
                    LabelRow row;
                    row.label = fields[1];
                    row.status = fields[6];
                    if (!ParseBool(fields[4], row.referenceEmpty) || !ParseBool(fields[5], row.testEmpty))
                        return Failure{"bad empty flag in the journal"};
                    current.rows.push_back(row);
                } else if (fields[1] != current.rows.back().label || fields[6] != current.rows.back().status) {
                    return Failure{"bad row in the journal"};
                }
                double v;
                if (!ParseNumber(fields[3], v))
                    return Failure{"bad number in the journal"};
                current.rows.back().values.push_back(v);
            }
            ++rowsRead;
        } else if (line.compare(0, 2, "N,") == 0) {
            if (!ParseCsvLine(line.substr(2), fields, why) || fields.size() != 3 || !started ||
                fields[0] != current.name)
                return Failure{"bad label name line in the journal"};
            for (LabelRow& row : current.rows)
                if (row.label == fields[1])
                    row.labelName = fields[2];
        } else if (line.compare(0, 2, "L,") == 0) {
            if (!started)
                return Failure{"lesion line without rows in the journal"};
            current.lesionLines.Add(line.substr(2));
        } else if (line.compare(0, 2, "W,") == 0) {
            if (!started || !current.warning.empty() || !ParseCsvLine(line.substr(2), fields, why) ||
                fields.size() != 1 || fields[0].empty())
                return Failure{"bad warning line in the journal"};
            current.warning = fields[0];
        } else if (line.compare(0, 2, "E,") == 0) {
            int64_t rows = 0;
            if (!ParseCsvLine(line.substr(2), fields, why) || fields.size() != 3 || !ParseIndex(fields[2], rows) ||
                size_t(rows) != rowsRead || (started && fields[0] != current.name))
                return Failure{"bad case line in the journal"};
            if (!started)
                return Failure{"case line without rows in the journal"};
            if (current.error.empty() && rowsRead % ms.size() != 0)
                return Failure{"a case cut inside a label's rows in the journal"};
            current.inputs = fields[1];
            journal.cases.push_back(current);
            journal.completeBytes = in.Offset();
            started = false;
            rowsRead = 0;
        } else if (line.compare(0, 6, "# end ") == 0) {
            int64_t n = 0;
            if (started || !ParseIndex(line.substr(6), n) || size_t(n) != journal.cases.size())
                return Failure{"bad end line in the journal"};
            journal.finished = true;
        } else {
            return Failure{"unexpected line in the journal"};
        }
    }
    return journal;
}

Result<Journal> ReadJournal(const std::string& path)
{
    std::string why;
    FILE* f = OpenRegularFile(path.c_str(), &why);
    if (!f)
        return Failure{"cannot open journal " + path + ": " + why};
    std::string text;
    char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return Failure{"cannot read journal " + path};
    Result<Journal> journal = ReadJournalText(text);
    if (!journal)
        return Failure{path + ": " + journal.Error()};
    return journal;
}

Result<void> WriteFileAtomically(const std::string& path, const std::string& text)
{
    return WriteFileAtomically(path, [&](const std::function<bool(const std::string&)>& write) {
        write(text);
        return std::string();
    });
}

Result<void> WriteFileAtomically(
    const std::string& path,
    const std::function<std::string(const std::function<bool(const std::string&)>& write)>& make)
{
    const auto failure = [&path] { return Failure{"cannot write " + path + ": " + std::strerror(errno)}; };
    const std::string temp = path + ".tmp." + std::to_string(getpid());
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return failure();
    bool failed = false;
    int writeErrno = 0;
    const std::string why = make([&](const std::string& text) {
        if (!failed && !WriteAll(fd, text)) {
            failed = true;
            writeErrno = errno;
        }
        return !failed;
    });
    if (failed || !why.empty()) {
        close(fd);
        unlink(temp.c_str());
        if (failed) {
            errno = writeErrno;
            return failure();
        }
        return Failure{"cannot write " + path + ": " + why};
    }
    if (fsync(fd) != 0 || close(fd) != 0) {
        const Failure why = failure();
        unlink(temp.c_str());
        return why;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const Failure why = failure();
        unlink(temp.c_str());
        return why;
    }
    return Result<void>();
}

}  // namespace zepris
