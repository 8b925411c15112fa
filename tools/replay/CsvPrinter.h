// `--format csv`: each KPI as rows of a table, its value flattened by its ASN.1 type. Columns: time (UTC,
// "YYYY-MM-DD HH:MM:SS.ffffff", which spreadsheets read as a date and time), the value's columns, then kpi,
// time_us, sim, offset and input. Nested members are dotted column names (scanStartTime.year), a number's
// name is a column of its own (direction_text), a PLMN gets a text column (plmnIdentity.text), every
// alternative of a CHOICE has its columns (empty unless present), and a value that is a list is one row per
// element with the KPI's time and name repeated; a list inside an element is one cell, as JSON. The columns
// come from the type, not the value: every row of a KPI has the same columns, optional members that are
// absent left empty.
//
// To standard output a header row goes before the rows of each KPI whenever the KPI differs from the one
// before (one header for a replay of one KPI); with a folder, each KPI goes to DIR/NAME.csv under a header
// row of its own.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TranslatorManagerBase.h"
#include "constr_TYPE.h"
#include "tools/common/AsnDecodedValue.h"
#include "tools/common/OutputFile.h"
#include "tools/replay/KpiOutput.h"
#include "tools/replay/KpiPrinter.h"
#include "tools/replay/KpiSink.h"

class CsvPrinter : public KpiSink {
public:
    // To out (dir empty) or one file per KPI in dir, which is made when it is not there.
    CsvPrinter(KpiOutput& out, std::string dir, const TranslatorManagerBase& manager, std::vector<NamedInput> inputs);

    // Checks the folder; false with a reason.
    bool Open(std::string& error);
    void Take(const ProducedTrap& trap, const KpiOrigin& origin) override;
    // Puts the files of the folder in place; false with the first that failed.
    bool Close(std::string& error);
    // A file of the folder that could not be written (the replay stops); "" while all is well.
    bool failed() const { return m_failed.load(std::memory_order_acquire); }

    // The header row of a KPI of this type and the rows of one value (each ending in a line end), for
    // the tests and the benchmark as for the output.
    static std::string HeaderRow(asn_TYPE_descriptor_t* type);
    static std::string ValueRows(asn_TYPE_descriptor_t* type, const void* value, const std::string& tail,
                                 const std::string& time);

private:
    struct KpiFile {
        std::unique_ptr<OutputFile> file;
    };
    void Write(int kpiType, const std::string& name, asn_TYPE_descriptor_t* type, const std::string& rows);
    void Fail(const std::string& error);

    KpiOutput& m_out;
    const std::string m_dir;
    const TranslatorManagerBase& m_manager;
    const std::vector<NamedInput> m_inputs;
    int m_lastKpi = -1;
    AsnDecodedValue m_decoded;
    std::map<int, KpiFile> m_files;
    std::string m_error;
    std::atomic<bool> m_failed{false};  // set on the sender thread, asked on the feeding one
};
