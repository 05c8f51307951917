// The settings dialog: events of any name while linked, and the modal run,
// with the controller answering each command with fuzzer bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzzed_host.h"

namespace
{
constexpr int kMaxEventsPerRun = 16;

const char* const kEventNames[] = {"on_timer", "on_pushButton_clicked", "on_pushButton_2_clicked",
                                   "on_pushButton_3_clicked", "on_pushButton_4_clicked"};

// A known event name, or any text.
std::string eventName(FuzzedDataProvider& input)
{
    if (input.ConsumeBool())
        return input.PickValueInArray(kEventNames);
    return input.ConsumeRandomLengthString(32);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    FuzzedHost host(input);
    host.facade->setSite(input.ConsumeFloatingPointInRange(-180.0, 180.0),
                         input.ConsumeFloatingPointInRange(-90.0, 90.0),
                         input.ConsumeFloatingPointInRange(-14.0, 14.0));
    FakeDialog& dialog = host.facade->dialog();
    // Events reach the driver during the modal run, as from the host's event loop.
    std::string names[kMaxEventsPerRun];
    const int eventCount = input.ConsumeIntegralInRange(0, kMaxEventsPerRun);
    for (int i = 0; i < eventCount; ++i)
        names[i] = eventName(input);
    dialog.onExec(
        [&](FakeDialog& running)
        {
            for (int i = 0; i < eventCount; ++i)
                running.sendEvent(names[i].c_str());
        });
    if (input.ConsumeBool())
        host.mount.execModalSettingsDialog();
    host.checkAfterCall();

    // And outside a modal run, straight to the receiver.
    while (input.remaining_bytes() > 0)
    {
        const std::string name = eventName(input);
        host.mount.uiEvent(&dialog.controls(), name.c_str());
        host.checkAfterCall();
    }
    return 0;
}
