#ifndef VORK_PLUGIN_WINDOWS_BRIDGE_H
#define VORK_PLUGIN_WINDOWS_BRIDGE_H

#include <functional>
#include <string>
#include <vector>

// The Itanium side of the bridge between the two C++ ABIs: which pointers are wrappers of which
// objects, and how long each wrapper lives. A face is a Microsoft-ABI object over an Itanium one,
// an adapter an Itanium-ABI object over a Microsoft one (both generated per interface).
namespace vork::bridge
{
// The ABI a pointer is valid in.
enum class Abi
{
    microsoft,
    itanium
};

constexpr Abi otherAbi(Abi abi)
{
    return abi == Abi::microsoft ? Abi::itanium : Abi::microsoft;
}

// What the generator knows of an interface; interfaces[] is indexed by vork_bridge::InterfaceId.
struct InterfaceInfo
{
    const char* identifier; // its *_Name text, nullptr where the SDK defines none
    const char* const* slots;
    int slotCount;
    int firstSlot; // its first slot's index among the slots of all interfaces
    void* (*newAdapter)(void* target);
    void (*deleteAdapter)(void* adapter);
    void (*deleteObject)(void* object); // nullptr without a virtual destructor
};
extern const InterfaceInfo interfaces[];

// The id of the interface whose *_Name is name, or -1.
int interfaceNamed(const char* name);

// A pointer of the other ABI as one of ABI `to`: the original when it is one of our wrappers,
// else the wrapper that owner holds for it, made on first use (nullptr stays nullptr). The
// wrapper lives as long as its owner; without an owner, until it is released.
void* bringOwnedBy(Abi to, int id, void* pointer, void* owner);
// A reference a slot returned: the caller's own wrapper when the object returned itself.
void* bringReturned(Abi to, int id, void* result, void* target, void* self);
// Destroys a wrapper and those it holds, leaving the objects they wrap alone.
void release(void* wrapper);
// Called by every wrapper's destructor: forgets it, destroys the wrappers it holds and, when it
// owns its object, deletes that.
void wrapperGone(void* wrapper) noexcept;

// An argument for one call: the pointer in ABI `to`, through a wrapper that goes with the call.
class Crossing
{
public:
    Crossing(Abi to, int id, void* pointer);
    ~Crossing();
    Crossing(const Crossing&) = delete;
    Crossing& operator=(const Crossing&) = delete;

    void* pointer() const { return crossed; }
    // False when it made none: the pointer was null, or one of our wrappers and pointer() is its object.
    bool madeWrapper() const { return made; }
    // The wrapper lives on as long as owner does.
    void handTo(void* owner);

private:
    void* crossed;
    bool made = false;
};

// An array of count interface pointers for one call.
class ArrayCrossing
{
public:
    ArrayCrossing(Abi to, int id, int count, void** pointers);
    ~ArrayCrossing();
    ArrayCrossing(const ArrayCrossing&) = delete;
    ArrayCrossing& operator=(const ArrayCrossing&) = delete;

    void** pointers() const { return given ? const_cast<void**>(crossed.data()) : nullptr; }

private:
    bool given;
    std::vector<void*> crossed;
    std::vector<void*> made;
};

// The passes whose pointers have no static type (untyped_passes.cpp). callee is the ABI of the
// object called; call makes the call itself in that ABI.
using QueryCall = int (*)(void* target, const char* name, void** found);
using CommandCall = int (*)(void* target, const int& command, void* in, void* out);
int crossQueryAbstraction(Abi callee, QueryCall call, void* target, void* self, const char* name, void** found);
int crossDoCommand(Abi callee, CommandCall call, void* target, const int& command, void* in, void* out);

// The entry points, to a plug-in in ABI plugIn: the services cross as wrappers the plug-in owns,
// its object comes back as a wrapper the caller owns.
constexpr int serviceCount = 7;
using FactoryCall = std::function<int(void* const (&services)[serviceCount], void** objectOut)>;
int crossPlugInFactory(Abi plugIn, void* const (&services)[serviceCount], void** objectOut, const FactoryCall& call);
int crossPlugInName(Abi plugIn, void* str, const std::function<int(void* str)>& call);

// The record of which adapter slots were called (for tests of a foreign plug-in).
void noteAdapted(int id) noexcept;
void noteCall(int slot) noexcept;
std::vector<std::string> uncalledAdapterSlots();
} // namespace vork::bridge

#endif
