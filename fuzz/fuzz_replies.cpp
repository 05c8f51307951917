// Every reply reader of the driver, through the host's calls on a linked
// driver whose controller answers each command with fuzzer bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzzed_host.h"

namespace
{
// Bounds one run, however long the input is.
constexpr int kMaxCallsPerRun = 32;

bool finite(double a, double b)
{
    return std::isfinite(a) && std::isfinite(b);
}

void callHost(FuzzedHost& host, FuzzedDataProvider& input)
{
    X2Mount& mount = host.mount;
    // The range reaches far beyond 24 hours and 90 degrees, so both possible and impossible
    // positions are tried, but never NaN or infinity.
    const double a = input.ConsumeFloatingPointInRange(-1000.0, 1000.0);
    const double b = input.ConsumeFloatingPointInRange(-1000.0, 1000.0);
    bool flag = input.ConsumeBool();
    // Both start finite, so a failed check below can only come from a value the call wrote.
    double x = a;
    double y = b;
    // 21 has no case and falls to default. A new case needs a higher upper bound here, or it would
    // take the place of default.
    switch (input.ConsumeIntegralInRange(0, 21))
    {
    case 0:
        // Outputs are checked only when the call reports success.
        if (mount.raDec(x, y) == 0)
            fuzzCheck(finite(x, y), "finite position");
        break;
    case 1:
        mount.startSlewTo(a, b);
        break;
    case 2:
        mount.isCompleteSlewTo(flag);
        break;
    case 3:
        mount.syncMount(a, b);
        break;
    case 4:
        mount.isSynced();
        break;
    case 5:
        mount.needsRefactionAdjustments();
        break;
    case 6:
        mount.setTrackingRates(flag, input.ConsumeBool(), a, b);
        break;
    case 7:
        if (mount.trackingRates(flag, x, y) == 0)
            fuzzCheck(finite(x, y), "finite tracking rates");
        break;
    case 8:
        mount.siderealTrackingOn();
        break;
    case 9:
        mount.trackingOff();
        break;
    case 10:
        // The four directions are covered, while the rate index runs one past each end of the five
        // rate names: -1 and 5 lie outside 0 to 4.
        mount.startOpenLoopMove(static_cast<MountDriverInterface::MoveDir>(input.ConsumeIntegralInRange(0, 3)),
                                input.ConsumeIntegralInRange(-1, 5));
        break;
    case 11:
        mount.endOpenLoopMove();
        break;
    case 12:
        mount.isParked();
        break;
    case 13:
        mount.startPark(a, b);
        break;
    case 14:
        mount.isCompletePark(flag);
        break;
    case 15:
        mount.startUnpark();
        break;
    case 16:
        mount.isCompleteUnpark(flag);
        break;
    case 17:
        if (mount.gemLimits(x, y) == 0)
            fuzzCheck(finite(x, y), "finite limits");
        break;
    case 18:
        mount.abort();
        break;
    case 19:
    {
        FakeString text;
        mount.deviceInfoFirmwareVersion(text);
        mount.deviceInfoModel(text);
        break;
    }
    case 20:
        // A link whose every set-up reply is fuzzed.
        mount.terminateLink();
        // If a fuzzed reply makes this fail, the remaining calls of the run may meet an unlinked
        // driver.
        mount.establishLink();
        break;
    default:
        mount.beyondThePole(flag);
        break;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    // One host serves the whole run, so state left by one call carries into the next. It shares
    // the provider with the call choices, so replies and calls draw on the same bytes.
    FuzzedHost host(input);
    // Stops when the bytes run out, since a spent provider returns fixed values and would only
    // repeat the same call.
    for (int call = 0; call < kMaxCallsPerRun && input.remaining_bytes() > 0; ++call)
    {
        callHost(host, input);
        // Checking after each call, not once at the end, ties a failure to the call that caused
        // it.
        host.checkAfterCall();
    }
    return 0;
}
