#include <cstring>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "plugin/main.h"

#include "support/host_test.h"
#include "support/observed_services.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

namespace
{

const std::vector<std::string> kServicesInDeletionOrder = {"serial port", "facade", "sleeper",   "settings store",
                                                           "logger",      "mutex",  "tick count"};

template <typename Case> std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

TEST(PlugInEntryTest, NameIsTheFixedText)
{
    FakeString name;
    EXPECT_EQ(sbPlugInName2(name), 0);
    EXPECT_EQ(name.text(), "Mount Plug In Version 1.0");
}

TEST(PlugInEntryTest, FactoryBuildsADriverThatUsesAndOwnsTheGivenServices)
{
    HandBuiltServices services;
    int placeholder = 0;
    void* object = &placeholder;
    const int instanceIndex = 2;

    ASSERT_EQ(sbPlugInFactory2("VORK Fork", instanceIndex, services.serialPort, services.facade, services.sleeper,
                               services.settingsStore, services.logger, services.mutex, services.tickCount, &object),
              0);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object, static_cast<void*>(&placeholder));
    auto* driver = static_cast<MountDriverInterface*>(object);
    auto* mount = dynamic_cast<X2Mount*>(driver);
    ASSERT_NE(mount, nullptr);
    mount->setTimebase(&services.timebase);

    EXPECT_EQ(driver->deviceType(), DriverRootInterface::DT_MOUNT);
    EXPECT_EQ(mount->mountType(), MountTypeInterface::Symmetrical_Equatorial);
    EXPECT_EQ(mount->execModalSettingsDialog(), 0);
    ASSERT_EQ(services.facade->dialog().loadCalls().size(), 1u);
    EXPECT_EQ(services.facade->dialog().loadCalls()[0].instanceIndex, instanceIndex);
    scriptHealthyController(*services.serialPort);
    EXPECT_EQ(driver->establishLink(), 0);
    EXPECT_THAT(services.serialPort->writes(), ::testing::Not(IsEmpty()));
    EXPECT_THAT(writesWithoutLock(*services.serialPort), IsEmpty());

    delete driver;
    EXPECT_EQ(*services.deletions, kServicesInDeletionOrder);
}

TEST(PlugInEntryTest, FactoryWithoutAnOutputPointerFailsAndTakesNoService)
{
    HandBuiltServices services;
    EXPECT_EQ(sbPlugInFactory2("VORK Fork", 0, services.serialPort, services.facade, services.sleeper,
                               services.settingsStore, services.logger, services.mutex, services.tickCount, nullptr),
              ERR_POINTER);
    EXPECT_THAT(*services.deletions, IsEmpty());
    // The services are still the caller's to hand on.
    services.buildMount().reset();
    EXPECT_EQ(*services.deletions, kServicesInDeletionOrder);
}

struct SelectionCase
{
    const char* name;
    const char* selection;
    MountTypeInterface::Type type;
};

class MountTypeTest : public ::testing::TestWithParam<SelectionCase>
{
};

TEST_P(MountTypeTest, ComesFromTheSelectionText)
{
    FakeHostOptions options;
    options.selection = GetParam().selection;
    FakeHost host(options);

    EXPECT_EQ(host.mount().mountType(), GetParam().type);
    EXPECT_EQ(host.mutex->lockCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Selections, MountTypeTest,
    ::testing::Values(
        SelectionCase{"Fork", "VORK Fork", MountTypeInterface::Symmetrical_Equatorial},
        SelectionCase{"ForkWinsOverEquatorial", "Equatorial Fork", MountTypeInterface::Symmetrical_Equatorial},
        SelectionCase{"Equatorial", "VORK German Equatorial", MountTypeInterface::Asymmetrical_Equatorial},
        SelectionCase{"LowerCaseFork", "vork fork", MountTypeInterface::AltAz},
        SelectionCase{"LowerCaseEquatorial", "equatorial", MountTypeInterface::AltAz},
        SelectionCase{"Neither", "VORK Alt-Az", MountTypeInterface::AltAz},
        SelectionCase{"Empty", "", MountTypeInterface::AltAz},
        SelectionCase{"Missing", nullptr, MountTypeInterface::AltAz}),
    caseName<SelectionCase>);

struct LookupCase
{
    const char* name;
    const char* identifier;
    void* (*expected)(FakeHost&);
};

class QueryAbstractionTest : public ::testing::TestWithParam<LookupCase>
{
};

TEST_P(QueryAbstractionTest, GivesTheMatchingInterfaceAndZero)
{
    FakeHost host;
    int placeholder = 0;
    void* found = &placeholder;

    EXPECT_EQ(host.mount().queryAbstraction(GetParam().identifier, &found), 0);
    EXPECT_EQ(found, GetParam().expected(host));
}

template <typename Interface> void* driverAs(FakeHost& host)
{
    return static_cast<Interface*>(&host.mount());
}

void* nothing(FakeHost&)
{
    return nullptr;
}

void* hostLogger(FakeHost& host)
{
    return static_cast<LoggerInterface*>(host.logger);
}

INSTANTIATE_TEST_SUITE_P(
    Answered, QueryAbstractionTest,
    ::testing::Values(
        LookupCase{"SyncMount", "com.bisque.TheSkyX.SyncMountInterface/1.0", driverAs<SyncMountInterface>},
        LookupCase{"SlewTo", "com.bisque.TheSkyX.SlewToInterface/1.0", driverAs<SlewToInterface>},
        LookupCase{"AsymmetricalEquatorial", "com.bisque.TheSkyX.AsymmetricalEquatorialInterface/1.0",
                   driverAs<AsymmetricalEquatorialInterface>},
        LookupCase{"OpenLoopMove", "com.bisque.TheSkyX.OpenLoopMoveInterface/1.0", driverAs<OpenLoopMoveInterface>},
        LookupCase{"NeedsRefraction", "com.bisque.TheSkyX.NeedsRefractionInterface/1.0",
                   driverAs<NeedsRefractionInterface>},
        LookupCase{"ModalSettingsDialog", "com.bisque.TheSkyX.ModalSettingsDialogInterface/1.0",
                   driverAs<ModalSettingsDialogInterface>},
        LookupCase{"X2GUIEvent", "com.bisque.TheSkyX.X2GUIEventInterface/1.0", driverAs<X2GUIEventInterface>},
        LookupCase{"TrackingRates", "com.bisque.TheSkyX.TrackingRatesInterface/1.0", driverAs<TrackingRatesInterface>},
        LookupCase{"Park", "com.bisque.TheSkyX.ParkInterface/1.0", driverAs<ParkInterface>},
        LookupCase{"Unpark", "com.bisque.TheSkyX.UnparkInterface/1.0", driverAs<UnparkInterface>},
        LookupCase{"Logger", "com.bisque.TheSkyX.Components.LoggerInterface/1.0", hostLogger},
        LookupCase{"SerialPortParams2", "com.bisque.TheSkyX.SerialPortParams2Interface/1.0",
                   driverAs<SerialPortParams2Interface>},
        LookupCase{"DriverSlewsToParkPosition", "com.bisque.TheSkyX.DriverSlewsToParkPositionInterface/1.0",
                   driverAs<DriverSlewsToParkPositionInterface>}),
    caseName<LookupCase>);

// The host reaches these through the factory's object, never by lookup.
INSTANTIATE_TEST_SUITE_P(
    NotAnswered, QueryAbstractionTest,
    ::testing::Values(LookupCase{"MountDriver", "com.bisque.TheSkyX.MountDriverInterface/1.0", nothing},
                      LookupCase{"Link", "com.bisque.TheSkyX.LinkInterface/1.0", nothing},
                      LookupCase{"DriverRoot", "com.bisque.TheSkyX.DriverRootInterface/1.0", nothing},
                      LookupCase{"HardwareInfo", "com.bisque.TheSkyX.HardwareInfoInterface/1.0", nothing},
                      LookupCase{"DriverInfo", "com.bisque.TheSkyX.DriverInfoInterface/1.0", nothing},
                      LookupCase{"SerialPort", "com.bisque.TheSkyX.staticlibs.serx.SerXInterface/1.0", nothing},
                      LookupCase{"Mutex", "com.bisque.TheSkyX.Components.MutexInterface/1.0", nothing},
                      LookupCase{"Unknown", "com.example.Telescope/1.0", nothing}, LookupCase{"Empty", "", nothing},
                      LookupCase{"OtherCase", "com.bisque.theskyx.SyncMountInterface/1.0", nothing},
                      LookupCase{"OtherVersion", "com.bisque.TheSkyX.SyncMountInterface/1.1", nothing},
                      LookupCase{"TrailingSpace", "com.bisque.TheSkyX.SyncMountInterface/1.0 ", nothing},
                      LookupCase{"Prefix", "com.bisque.TheSkyX.SyncMountInterface", nothing},
                      LookupCase{"Missing", nullptr, nothing}),
    caseName<LookupCase>);

TEST(QueryAbstractionNullOutTest, DoesNotCrash)
{
    FakeHost host;
    EXPECT_EXIT(
        {
            const int result = host.mount().queryAbstraction("com.bisque.TheSkyX.SyncMountInterface/1.0", nullptr);
            std::exit(result);
        },
        ::testing::ExitedWithCode(0), "");
}

struct MountTypeInterfaceCase
{
    const char* name;
    const char* selection;
    bool asymmetrical;
    bool symmetrical;
};

class MountTypeInterfaceTest : public ::testing::TestWithParam<MountTypeInterfaceCase>
{
};

// The host takes the mount type from the interface it finds: a fork or an alt-azimuth mount
// answering AsymmetricalEquatorialInterface would get German equatorial meridian flips.
TEST_P(MountTypeInterfaceTest, TellsTheHostTheSelectedMountType)
{
    FakeHostOptions options;
    options.selection = GetParam().selection;
    FakeHost host(options);
    void* asymmetrical = nullptr;
    void* symmetrical = nullptr;

    EXPECT_EQ(host.mount().queryAbstraction("com.bisque.TheSkyX.AsymmetricalEquatorialInterface/1.0", &asymmetrical),
              0);
    EXPECT_EQ(host.mount().queryAbstraction("com.bisque.TheSkyX.SymmetricalEquatorialInterface/1.0", &symmetrical), 0);

    EXPECT_EQ(asymmetrical, GetParam().asymmetrical ? driverAs<AsymmetricalEquatorialInterface>(host) : nullptr);
    EXPECT_EQ(symmetrical, GetParam().symmetrical ? driverAs<SymmetricalEquatorialInterface>(host) : nullptr);
    for (const char* other :
         {"com.bisque.TheSkyX.SyncMountInterface/1.0", "com.bisque.TheSkyX.SlewToInterface/1.0",
          "com.bisque.TheSkyX.OpenLoopMoveInterface/1.0", "com.bisque.TheSkyX.NeedsRefractionInterface/1.0",
          "com.bisque.TheSkyX.ModalSettingsDialogInterface/1.0", "com.bisque.TheSkyX.X2GUIEventInterface/1.0",
          "com.bisque.TheSkyX.TrackingRatesInterface/1.0", "com.bisque.TheSkyX.ParkInterface/1.0",
          "com.bisque.TheSkyX.UnparkInterface/1.0", "com.bisque.TheSkyX.Components.LoggerInterface/1.0",
          "com.bisque.TheSkyX.SerialPortParams2Interface/1.0",
          "com.bisque.TheSkyX.DriverSlewsToParkPositionInterface/1.0"})
    {
        void* found = nullptr;
        host.mount().queryAbstraction(other, &found);
        EXPECT_NE(found, nullptr) << other;
    }
    EXPECT_FALSE(host.mount().knowsBeyondThePole());
}

INSTANTIATE_TEST_SUITE_P(
    Selections, MountTypeInterfaceTest,
    ::testing::Values(MountTypeInterfaceCase{"Fork", "VORK Fork Mount", false, true},
                      MountTypeInterfaceCase{"GermanEquatorial", "VORK German Equatorial Mount", true, false},
                      MountTypeInterfaceCase{"AltAzimuth", "VORK Alt-Azimuth Mount", false, false},
                      MountTypeInterfaceCase{"ForkWinsOverEquatorial", "Equatorial Fork", false, true}),
    caseName<MountTypeInterfaceCase>);

TEST(QueryAbstractionWithoutLoggerTest, LoggerLookupGivesNull)
{
    FakeHostOptions options;
    options.withLogger = false;
    FakeHost host(options);
    int placeholder = 0;
    void* found = &placeholder;

    EXPECT_EQ(host.mount().queryAbstraction("com.bisque.TheSkyX.Components.LoggerInterface/1.0", &found), 0);
    EXPECT_EQ(found, nullptr);
}

using InformationTest = HostTest;

TEST_F(InformationTest, FixedAnswersNeedNoLinkAndNoLock)
{
    FakeString nameLong;
    FakeString description;
    FakeString detailedInfo;
    mount().deviceInfoNameLong(nameLong);
    mount().deviceInfoDetailedDescription(description);
    mount().driverInfoDetailedInfo(detailedInfo);

    EXPECT_EQ(nameLong.text(), "VORK Mount");
    EXPECT_EQ(description.text(), "Brenholt Instruments Telescope Control System");
    EXPECT_EQ(detailedInfo.text(), "VORK X2 plugin by Ostrand");
    EXPECT_EQ(mount().driverInfoVersion(), 1.6);
    EXPECT_EQ(mount().deviceType(), 1);
    EXPECT_THAT(writes(), IsEmpty());
    EXPECT_EQ(locksTaken(), 0);
}

struct DeviceTextCase
{
    const char* name;
    void (*query)(X2Mount&, BasicStringInterface&);
    const char* notLinkedText;
    const char* command;
};

class DeviceTextTest : public ::testing::TestWithParam<DeviceTextCase>
{
protected:
    FakeHost host;
};

TEST_P(DeviceTextTest, NotLinkedGivesTheFixedTextWithoutLockOrCommand)
{
    FakeString text;
    GetParam().query(host.mount(), text);

    EXPECT_EQ(text.text(), GetParam().notLinkedText);
    EXPECT_THAT(host.serialPort->writes(), IsEmpty());
    EXPECT_EQ(host.mutex->lockCount(), 0);
}

TEST_P(DeviceTextTest, LinkedGivesTheControllersReply)
{
    ASSERT_EQ(host.link(), 0);
    host.serialPort->queueReply(GetParam().command, "VORK TCS 7.2;");
    FakeString text;
    GetParam().query(host.mount(), text);

    EXPECT_EQ(text.text(), "VORK TCS 7.2");
    EXPECT_THAT(host.serialPort->writes(), ElementsAre(GetParam().command));
    expectLockDiscipline(host);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, DeviceTextTest,
    ::testing::Values(
        DeviceTextCase{"NameShort", [](X2Mount& mount, BasicStringInterface& text) { mount.deviceInfoNameShort(text); },
                       "Not connected1", "!HGsm;"},
        DeviceTextCase{"Model", [](X2Mount& mount, BasicStringInterface& text) { mount.deviceInfoModel(text); },
                       "Not connected", "!HGsm;"},
        DeviceTextCase{"FirmwareVersion",
                       [](X2Mount& mount, BasicStringInterface& text) { mount.deviceInfoFirmwareVersion(text); },
                       "Not connected", "!HGfv;"}),
    caseName<DeviceTextCase>);

TEST(DeviceTextSilentTest, SilentModelQueryGivesAnEmptyText)
{
    FakeHost host;
    ASSERT_EQ(host.link(), 0);
    host.serialPort->setStandingReply("!HGsm;", FakeSerialPort::Response::silence());
    FakeString model;
    model = "stale";

    host.mount().deviceInfoModel(model);

    EXPECT_EQ(model.text(), "");
    EXPECT_EQ(model.assignmentCount(), 2);
    EXPECT_THAT(host.serialPort->writes(), ElementsAre("!HGsm;"));
    expectLockDiscipline(host);
}

using SerialPortParametersTest = HostTest;

TEST_F(SerialPortParametersTest, AreFixedAndIgnoreTheSetters)
{
    host.settingsStore->clearCalls();
    SerialPortParams2Interface& parameters = mount();
    parameters.setBaudRate(9600);
    parameters.setParity(SerXInterface::B_EVENPARITY);
    parameters.setDataBits(7);
    parameters.setStopBits(2);
    parameters.setFlowControl(1);

    EXPECT_EQ(parameters.baudRate(), 115200u);
    EXPECT_TRUE(parameters.isBaudRateFixed());
    EXPECT_EQ(parameters.parity(), SerXInterface::B_NOPARITY);
    EXPECT_TRUE(parameters.isParityFixed());
    EXPECT_EQ(parameters.dataBits(), 8);
    EXPECT_TRUE(parameters.isDataBitsFixed());
    EXPECT_EQ(parameters.stopBits(), 1);
    EXPECT_TRUE(parameters.isStopBitsFixed());
    EXPECT_EQ(parameters.flowControl(), 0);
    EXPECT_TRUE(parameters.isFlowControlFixed());
    EXPECT_THAT(host.settingsStore->calls(), IsEmpty());
    EXPECT_EQ(locksTaken(), 0);
}

using PortNameTest = HostTest;

std::string portNameOf(X2Mount& mount)
{
    FakeString name;
    mount.portName(name);
    return name.text();
}

TEST_F(PortNameTest, DefaultsWhenNothingIsStored)
{
    host.settingsStore->clearCalls();
    EXPECT_EQ(portNameOf(mount()), "/dev/cu.KeySerial1");
    EXPECT_THAT(host.settingsStore->calls(), ElementsAre("readString VORKMount PortName"));
    EXPECT_EQ(locksTaken(), 0);
}

TEST_F(PortNameTest, SetPortNameStoresWhatPortNameAnswers)
{
    mount().setPortName("/dev/ttyUSB3");

    EXPECT_EQ(host.settingsStore->storedString("VORKMount", "PortName"), "/dev/ttyUSB3");
    EXPECT_EQ(portNameOf(mount()), "/dev/ttyUSB3");
    EXPECT_EQ(locksTaken(), 0);
}

TEST_F(PortNameTest, AnswerIsBoundedByTheHostBuffer)
{
    host.settingsStore->storeString("VORKMount", "PortName", std::string(1500, 'p'));

    EXPECT_EQ(portNameOf(mount()), std::string(999, 'p'));
}

TEST_F(PortNameTest, MissingTextStoresNothing)
{
    mount().setPortName("/dev/ttyUSB3");
    mount().setPortName(nullptr);

    EXPECT_EQ(portNameOf(mount()), "/dev/ttyUSB3");
}

TEST(PortNameWithoutStoreTest, KeepsTheDefault)
{
    FakeHostOptions options;
    options.withSettingsStore = false;
    FakeHost host(options);

    host.mount().setPortName("/dev/ttyUSB3");

    EXPECT_EQ(portNameOf(host.mount()), "/dev/cu.KeySerial1");
}

struct BoundedPortNameCase
{
    const char* name;
    const char* stored;
    int size;
    const char* expected;
};

class PortNameCopyTest : public ::testing::TestWithParam<BoundedPortNameCase>
{
};

TEST_P(PortNameCopyTest, WritesNothingPastTheSizeAndTerminates)
{
    const BoundedPortNameCase& copy = GetParam();
    FakeHost host;
    if (copy.stored)
        host.settingsStore->storeString("VORKMount", "PortName", copy.stored);
    std::vector<char> buffer(64, '#');

    host.mount().portNameOnToCharPtr(buffer.data(), copy.size);

    const std::size_t written = copy.size > 0 ? static_cast<std::size_t>(copy.size) : 0;
    if (copy.expected)
    {
        ASSERT_NE(std::memchr(buffer.data(), '\0', written), nullptr);
        EXPECT_EQ(std::string(buffer.data()), copy.expected);
    }
    EXPECT_EQ(std::string(buffer.begin() + static_cast<std::ptrdiff_t>(written), buffer.end()),
              std::string(buffer.size() - written, '#'));
}

INSTANTIATE_TEST_SUITE_P(Sizes, PortNameCopyTest,
                         ::testing::Values(BoundedPortNameCase{"SizeOne", nullptr, 1, ""},
                                           BoundedPortNameCase{"CutDefault", nullptr, 5, "/dev"},
                                           BoundedPortNameCase{"DefaultOneShort", nullptr, 18, "/dev/cu.KeySerial"},
                                           BoundedPortNameCase{"DefaultJustFits", nullptr, 19, "/dev/cu.KeySerial1"},
                                           BoundedPortNameCase{"Roomy", nullptr, 40, "/dev/cu.KeySerial1"},
                                           BoundedPortNameCase{"CutStored", "/dev/ttyUSB3", 9, "/dev/tty"},
                                           BoundedPortNameCase{"Stored", "/dev/ttyUSB3", 40, "/dev/ttyUSB3"},
                                           BoundedPortNameCase{"SizeZero", nullptr, 0, nullptr},
                                           BoundedPortNameCase{"NegativeSize", nullptr, -1, nullptr}),
                         caseName<BoundedPortNameCase>);

TEST(PortNameNullBufferTest, IsIgnored)
{
    FakeHost host;
    host.settingsStore->clearCalls();
    host.mount().portNameOnToCharPtr(nullptr, 40);
    EXPECT_THAT(host.settingsStore->calls(), IsEmpty());
}

// Destruction, observed through one log of port calls, locks and deletions.
class DestructionTest : public ::testing::Test
{
protected:
    DestructionTest()
    {
        services.serialPort->onCall = [log = services.deletions](const std::string& call)
        { log->push_back("port " + call); };
        services.mutex->onLock = [log = services.deletions] { log->push_back("lock"); };
        scriptHealthyController(*services.serialPort);
    }

    std::vector<std::string> logOfDestruction()
    {
        services.deletions->clear();
        mount.reset();
        return *services.deletions;
    }

    HandBuiltServices services;
    std::unique_ptr<X2Mount> mount = services.buildMount();
};

TEST_F(DestructionTest, LinkedDriverDisconnectsBeforeDeletingAnyService)
{
    ASSERT_EQ(mount->establishLink(), 0);

    std::vector<std::string> expected = {"port flush", "port purge", "port close"};
    expected.insert(expected.end(), kServicesInDeletionOrder.begin(), kServicesInDeletionOrder.end());
    EXPECT_EQ(logOfDestruction(), expected);
}

struct UnlinkedDriverCase
{
    const char* name;
    void (*prepare)(X2Mount&, FakeSerialPort&);
};

class UnlinkedDestructionTest : public DestructionTest, public ::testing::WithParamInterface<UnlinkedDriverCase>
{
};

TEST_P(UnlinkedDestructionTest, OnlyDeletesTheServices)
{
    GetParam().prepare(*mount, *services.serialPort);

    EXPECT_EQ(logOfDestruction(), kServicesInDeletionOrder);
}

INSTANTIATE_TEST_SUITE_P(States, UnlinkedDestructionTest,
                         ::testing::Values(UnlinkedDriverCase{"NeverLinked", [](X2Mount&, FakeSerialPort&) {}},
                                           UnlinkedDriverCase{"LinkTerminated",
                                                              [](X2Mount& mount, FakeSerialPort&)
                                                              {
                                                                  ASSERT_EQ(mount.establishLink(), 0);
                                                                  ASSERT_EQ(mount.terminateLink(), 0);
                                                              }},
                                           UnlinkedDriverCase{"OpenFailed",
                                                              [](X2Mount& mount, FakeSerialPort& port)
                                                              {
                                                                  port.setOpenResult(1);
                                                                  ASSERT_EQ(mount.establishLink(), 200);
                                                              }},
                                           UnlinkedDriverCase{"LinkFailedAfterOpen",
                                                              [](X2Mount& mount, FakeSerialPort& port)
                                                              {
                                                                  port.failWrite("!ACst;", 1);
                                                                  ASSERT_EQ(mount.establishLink(), 206);
                                                              }}),
                         caseName<UnlinkedDriverCase>);

struct DestroyThroughCase
{
    const char* name;
    const char* identifier;
    void (*destroy)(void*);
};

class DestroyThroughInterfaceTest : public ::testing::TestWithParam<DestroyThroughCase>
{
};

template <typename Interface> void destroyAs(void* object)
{
    delete static_cast<Interface*>(object);
}

TEST_P(DestroyThroughInterfaceTest, DeletesEveryServiceOnce)
{
    HandBuiltServices services;
    std::unique_ptr<X2Mount> mount = services.buildMount();
    void* found = nullptr;
    ASSERT_EQ(mount->queryAbstraction(GetParam().identifier, &found), 0);
    ASSERT_NE(found, nullptr);

    mount.release();
    GetParam().destroy(found);

    EXPECT_EQ(*services.deletions, kServicesInDeletionOrder);
}

INSTANTIATE_TEST_SUITE_P(
    Interfaces, DestroyThroughInterfaceTest,
    ::testing::Values(
        DestroyThroughCase{"SlewTo", "com.bisque.TheSkyX.SlewToInterface/1.0", destroyAs<SlewToInterface>},
        DestroyThroughCase{"Park", "com.bisque.TheSkyX.ParkInterface/1.0", destroyAs<ParkInterface>},
        DestroyThroughCase{"SerialPortParams2", "com.bisque.TheSkyX.SerialPortParams2Interface/1.0",
                           destroyAs<SerialPortParams2Interface>},
        DestroyThroughCase{"DriverSlewsToParkPosition", "com.bisque.TheSkyX.DriverSlewsToParkPositionInterface/1.0",
                           destroyAs<DriverSlewsToParkPositionInterface>}),
    caseName<DestroyThroughCase>);

TEST(DestructionWithMissingServicesTest, DeletesOnlyThePresentOnes)
{
    FakeHostOptions options;
    options.withSettingsStore = false;
    options.withLogger = false;
    options.withMutex = false;
    FakeHost host(options);
    ASSERT_EQ(host.link(), 0);

    host.destroyMount();

    EXPECT_THAT(*host.deletions, ElementsAre("serial port", "facade", "sleeper", "tick count"));
}

TEST(DestructionWithoutPortAndFacadeTest, DeletesTheOthers)
{
    HandBuiltServices::Options options;
    options.withSerialPort = false;
    options.withFacade = false;
    HandBuiltServices services(options);
    std::unique_ptr<X2Mount> mount = services.buildMount();
    EXPECT_EQ(mount->establishLink(), 200);

    mount.reset();

    EXPECT_THAT(*services.deletions, ElementsAre("sleeper", "settings store", "logger", "mutex", "tick count"));
}

TEST(ExceptionThroughTheDriverTest, ReleasesTheLock)
{
    HandBuiltServices services;
    scriptHealthyController(*services.serialPort);
    std::unique_ptr<X2Mount> mount = services.buildMount();
    ASSERT_EQ(mount->establishLink(), 0);
    services.serialPort->onCall = [](const std::string& call)
    {
        if (call == "write !XXxx;")
            throw std::runtime_error("port gone");
    };

    EXPECT_THROW(mount->abort(), std::runtime_error);

    expectLockReleased(*services.mutex);
}

// Each operation that talks to the controller, its answer as text.
struct ControllerCallCase
{
    const char* name;
    std::string (*call)(X2Mount&);
    const char* notLinkedAnswer;
};

void PrintTo(const ControllerCallCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

std::string text(int result)
{
    return std::to_string(result);
}

std::string text(bool answer)
{
    return answer ? "true" : "false";
}

std::string text(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

class CallDisciplineTest : public ::testing::TestWithParam<ControllerCallCase>
{
protected:
    FakeHost host;
};

TEST_P(CallDisciplineTest, NotLinkedAnswersWithoutLockOrCommand)
{
    EXPECT_EQ(GetParam().call(host.mount()), GetParam().notLinkedAnswer);
    EXPECT_THAT(host.serialPort->writes(), IsEmpty());
    EXPECT_EQ(host.mutex->lockCount(), 0);
}

TEST_P(CallDisciplineTest, LinkedTalksOnlyUnderTheLock)
{
    ASSERT_EQ(host.link(), 0);
    const int locksBefore = host.mutex->lockCount();

    GetParam().call(host.mount());

    EXPECT_GT(host.mutex->lockCount(), locksBefore);
    expectLockDiscipline(host);
}

// Out values start at 7 and true so that an answer shows whether they were touched.
INSTANTIATE_TEST_SUITE_P(
    Operations, CallDisciplineTest,
    ::testing::Values(
        ControllerCallCase{"RaDec",
                           [](X2Mount& mount)
                           {
                               double ra = 7.0;
                               double dec = 7.0;
                               return text(mount.raDec(ra, dec)) + " " + text(ra) + " " + text(dec);
                           },
                           "215 7 7"},
        ControllerCallCase{"Abort", [](X2Mount& mount) { return text(mount.abort()); }, "215"},
        ControllerCallCase{"StartSlewTo", [](X2Mount& mount) { return text(mount.startSlewTo(5.5832, -12.5)); }, "215"},
        ControllerCallCase{"IsCompleteSlewTo",
                           [](X2Mount& mount)
                           {
                               bool complete = true;
                               return text(mount.isCompleteSlewTo(complete)) + " " + text(complete);
                           },
                           "215 true"},
        ControllerCallCase{"SyncMount", [](X2Mount& mount) { return text(mount.syncMount(5.5832, -12.5)); }, "215"},
        ControllerCallCase{"IsSynced", [](X2Mount& mount) { return text(mount.isSynced()); }, "false"},
        ControllerCallCase{"NeedsRefractionAdjustments",
                           [](X2Mount& mount) { return text(mount.needsRefactionAdjustments()); }, "false"},
        ControllerCallCase{"SetTrackingRates",
                           [](X2Mount& mount) { return text(mount.setTrackingRates(true, false, 0.5, 0.5)); }, "215"},
        ControllerCallCase{"TrackingRates",
                           [](X2Mount& mount)
                           {
                               bool tracking = true;
                               double raRate = 7.0;
                               double decRate = 7.0;
                               return text(mount.trackingRates(tracking, raRate, decRate)) + " " + text(tracking) +
                                      " " + text(raRate) + " " + text(decRate);
                           },
                           "215 true 7 7"},
        ControllerCallCase{"SiderealTrackingOn", [](X2Mount& mount) { return text(mount.siderealTrackingOn()); },
                           "215"},
        ControllerCallCase{"TrackingOff", [](X2Mount& mount) { return text(mount.trackingOff()); }, "215"},
        ControllerCallCase{
            "StartOpenLoopMove",
            [](X2Mount& mount) { return text(mount.startOpenLoopMove(MountDriverInterface::MD_NORTH, 0)); }, "215"},
        ControllerCallCase{"EndOpenLoopMove", [](X2Mount& mount) { return text(mount.endOpenLoopMove()); }, "215"},
        ControllerCallCase{"IsParked", [](X2Mount& mount) { return text(mount.isParked()); }, "false"},
        ControllerCallCase{"StartPark", [](X2Mount& mount) { return text(mount.startPark(120.0, 45.0)); }, "215"},
        ControllerCallCase{"IsCompletePark",
                           [](X2Mount& mount)
                           {
                               bool complete = true;
                               return text(mount.isCompletePark(complete)) + " " + text(complete);
                           },
                           "215 true"},
        ControllerCallCase{"StartUnpark", [](X2Mount& mount) { return text(mount.startUnpark()); }, "215"},
        ControllerCallCase{"IsCompleteUnpark",
                           [](X2Mount& mount)
                           {
                               bool complete = true;
                               return text(mount.isCompleteUnpark(complete)) + " " + text(complete);
                           },
                           "215 true"},
        ControllerCallCase{"GemLimits",
                           [](X2Mount& mount)
                           {
                               double east = 7.0;
                               double west = 7.0;
                               return text(mount.gemLimits(east, west)) + " " + text(east) + " " + text(west);
                           },
                           "215 7 7"},
        ControllerCallCase{"DeviceInfoNameShort",
                           [](X2Mount& mount)
                           {
                               FakeString name;
                               mount.deviceInfoNameShort(name);
                               return name.text();
                           },
                           "Not connected1"},
        ControllerCallCase{"DeviceInfoModel",
                           [](X2Mount& mount)
                           {
                               FakeString model;
                               mount.deviceInfoModel(model);
                               return model.text();
                           },
                           "Not connected"},
        ControllerCallCase{"DeviceInfoFirmwareVersion",
                           [](X2Mount& mount)
                           {
                               FakeString version;
                               mount.deviceInfoFirmwareVersion(version);
                               return version.text();
                           },
                           "Not connected"}),
    caseName<ControllerCallCase>);

struct ConstantAnswerCase
{
    const char* name;
    std::string (*call)(X2Mount&);
    const char* answer;
};

class ConstantAnswerTest : public ::testing::TestWithParam<std::tuple<ConstantAnswerCase, bool>>
{
};

TEST_P(ConstantAnswerTest, NeedsNoLinkLockOrCommand)
{
    const ConstantAnswerCase& constant = std::get<0>(GetParam());
    FakeHost host;
    if (std::get<1>(GetParam()))
    {
        ASSERT_EQ(host.link(), 0);
    }
    const int locksBefore = host.mutex->lockCount();

    EXPECT_EQ(constant.call(host.mount()), constant.answer);
    EXPECT_THAT(host.serialPort->writes(), IsEmpty());
    EXPECT_EQ(host.mutex->lockCount(), locksBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, ConstantAnswerTest,
    ::testing::Combine(
        ::testing::Values(
            ConstantAnswerCase{"EndSlewTo", [](X2Mount& mount) { return text(mount.endSlewTo()); }, "0"},
            ConstantAnswerCase{"EndPark", [](X2Mount& mount) { return text(mount.endPark()); }, "0"},
            ConstantAnswerCase{"EndUnpark", [](X2Mount& mount) { return text(mount.endUnpark()); }, "0"},
            ConstantAnswerCase{"KnowsBeyondThePole", [](X2Mount& mount) { return text(mount.knowsBeyondThePole()); },
                               "false"},
            ConstantAnswerCase{"BeyondThePoleLeavesTheFlag",
                               [](X2Mount& mount)
                               {
                                   bool beyondTrue = true;
                                   bool beyondFalse = false;
                                   return text(mount.beyondThePole(beyondTrue)) + " " + text(beyondTrue) + " " +
                                          text(mount.beyondThePole(beyondFalse)) + " " + text(beyondFalse);
                               },
                               "0 true 0 false"},
            ConstantAnswerCase{"FlipHourAngle", [](X2Mount& mount) { return text(mount.flipHourAngle()); }, "0"},
            ConstantAnswerCase{"AllowDiagonalMoves", [](X2Mount& mount) { return text(mount.allowDiagonalMoves()); },
                               "true"},
            ConstantAnswerCase{"RateIndexOpenLoopMove",
                               [](X2Mount& mount) { return text(mount.rateIndexOpenLoopMove()); }, "0"},
            ConstantAnswerCase{"InitModalSettingsDialog",
                               [](X2Mount& mount) { return text(mount.initModalSettingsDialog()); }, "0"},
            ConstantAnswerCase{"IsEstablishLinkAbortable",
                               [](X2Mount& mount)
                               {
                                   LinkInterface& link = mount;
                                   const MountDriverInterface& driver = mount;
                                   return text(link.isEstablishLinkAbortable()) + " " +
                                          text(driver.isEstablishLinkAbortable());
                               },
                               "false false"},
            ConstantAnswerCase{"DeviceType", [](X2Mount& mount) { return text(static_cast<int>(mount.deviceType())); },
                               "1"},
            ConstantAnswerCase{"MountType", [](X2Mount& mount) { return text(static_cast<int>(mount.mountType())); },
                               "1"}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<ConstantAnswerCase, bool>>& info)
    { return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Linked" : "NotLinked"); });

struct NestedLockCase
{
    const char* name;
    int (X2Mount::*operation)();
    const char* command;
};

class NestedLockTest : public LinkedHostTestWithParam<NestedLockCase>
{
};

TEST_P(NestedLockTest, CompletesAndLeavesTheLockReleased)
{
    EXPECT_EQ((mount().*GetParam().operation)(), 0);

    EXPECT_THAT(writes(), ElementsAre(GetParam().command));
    EXPECT_EQ(host.mutex->maxDepth(), 2);
    expectLockDiscipline(host);
}

INSTANTIATE_TEST_SUITE_P(Shortcuts, NestedLockTest,
                         ::testing::Values(NestedLockCase{"SiderealTrackingOn", &X2Mount::siderealTrackingOn,
                                                          "!RStrSidereal;"},
                                           NestedLockCase{"TrackingOff", &X2Mount::trackingOff, "!RStrDrift;"}),
                         caseName<NestedLockCase>);

} // namespace
