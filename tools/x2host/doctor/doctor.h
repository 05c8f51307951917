#ifndef X2HOST_DOCTOR_DOCTOR_H
#define X2HOST_DOCTOR_DOCTOR_H

#include <string>
#include <vector>

#include "doctor/controller_line.h"

class HostFacade;
class PosixSerialPort;

// x2host doctor: a read-only look at a VORK controller for a user whose mount does not behave.
namespace doctor
{
enum class Verdict
{
    ok,
    differs,
    failed
};

const char* verdictName(Verdict verdict);

struct Row
{
    std::string name;
    Verdict verdict = Verdict::ok;
    std::string detail;
    std::vector<Exchange> exchanges;
};

struct Report
{
    std::string port;
    std::string traceFile;
    std::vector<Row> rows;

    int count(Verdict verdict) const;
    bool allOk() const { return count(Verdict::ok) == static_cast<int>(rows.size()); }
};

// Opens the port as the driver does, enters the command mode and sends queries only: nothing
// that sets, moves, parks or tracks, and not the link's configuration. The computer's time and
// the site to compare with come from the facade.
Report examine(PosixSerialPort& port, const std::string& portName, const HostFacade& facade);

std::string renderText(const Report& report);
std::string renderJson(const Report& report);
} // namespace doctor

#endif
