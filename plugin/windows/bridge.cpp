/*
 * Keeps track of the wrapper objects that let code of one C++ ABI call objects of the other. A
 * registry behind one mutex maps a wrapper to its original, its owner and the wrappers it holds
 * itself, so a pointer that crosses back is unwrapped instead of wrapped twice. Wrappers are made
 * for one call, for as long as an owner lives, or as owners of their object. Either the bridge
 * destroys one through release, which spares the original, or its holder deletes it and
 * wrapperGone cleans up. In both cases the record is taken out first, so the work is done once.
 */
#include "plugin/windows/bridge.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "bridge_slots.h"
#include "plugin/windows/bridge_boundary.h"

namespace vork::bridge
{
namespace
{
// Owner and held mirror each other: a wrapper with an owner stands in that owner's held list as
// long as both are registered. The original is of the other ABI than abi.
struct Record
{
    Abi abi; // the wrapper's
    int id;
    void* original;
    void* owner;
    bool ownsOriginal;
    std::vector<void*> held;
};

struct Registry
{
    // Not recursive, so wrappers are made and destroyed only outside the lock: their destructors
    // come back here through wrapperGone.
    std::mutex mutex;
    std::unordered_map<void*, Record> records; // by wrapper
};

// Never destroyed: a host may delete a wrapper after static destruction began.
Registry& registry()
{
    static Registry* const instance = new Registry;
    return *instance;
}

// The record must be gone before this is called. The wrapper's destructor ends in wrapperGone,
// which would otherwise delete an owned original as well.
void destroyWrapper(Abi abi, int id, void* wrapper)
{
    if (abi == Abi::microsoft)
        vork_bridge_delete_face(id, wrapper);
    else
        interfaces[id].deleteAdapter(wrapper);
}

void deleteObject(Abi abi, int id, void* object)
{
    if (abi == Abi::microsoft)
        vork_bridge_delete_microsoft(id, object);
    else if (interfaces[id].deleteObject)
        interfaces[id].deleteObject(object);
}

// The object that pointer wraps when it is one of our wrappers of interface id.
bool findOriginal(int id, void* pointer, void*& original)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto found = r.records.find(pointer);
    if (found == r.records.end() || found->second.id != id)
        return false;
    original = found->second.original;
    return true;
}

void* makeWrapper(Abi abi, int id, void* original, void* owner, bool ownsOriginal)
{
    void* wrapper = abi == Abi::microsoft ? vork_bridge_new_face(id, original) : interfaces[id].newAdapter(original);
    if (!wrapper)
        throw std::bad_alloc();
    try
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        // A null owner finds nothing, as does one that is no wrapper; the record then gets no
        // owner and the wrapper lives until it is released or deleted.
        const auto ownerRecord = r.records.find(owner);
        // A reference into the map outlives its rehashing; an iterator does not.
        std::vector<void*>* held = ownerRecord != r.records.end() ? &ownerRecord->second.held : nullptr;
        const auto entry =
            r.records.emplace(wrapper, Record{abi, id, original, held ? owner : nullptr, ownsOriginal, {}});
        try
        {
            if (held)
                held->push_back(wrapper);
        }
        catch (...)
        {
            // The lock is still held here, so only the entry is undone; the outer handler destroys
            // the wrapper once the lock is gone.
            r.records.erase(entry.first);
            throw;
        }
    }
    catch (...)
    {
        destroyWrapper(abi, id, wrapper);
        throw;
    }
    return wrapper;
}

bool takeRecord(void* wrapper, Record& taken)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto found = r.records.find(wrapper);
    if (found == r.records.end())
        return false;
    taken = std::move(found->second);
    r.records.erase(found);
    // When a whole tree is being released the owner's record is already gone, so the held list
    // that release is looping over is not changed.
    const auto owner = r.records.find(taken.owner);
    if (owner != r.records.end())
    {
        std::vector<void*>& held = owner->second.held;
        held.erase(std::remove(held.begin(), held.end(), wrapper), held.end());
    }
    return true;
}

// A wrapper owning its object (deleting the wrapper deletes the object), or the object itself
// when pointer is one of our wrappers.
void* wrapOwning(Abi to, int id, void* pointer, bool& made)
{
    made = false;
    void* original = nullptr;
    if (!pointer)
        return nullptr;
    if (findOriginal(id, pointer, original))
        return original;
    made = true;
    return makeWrapper(to, id, pointer, nullptr, true);
}

std::atomic<bool> adapted[vork_bridge::interface_count];
std::atomic<bool> called[vork_bridge::slot_count];
} // namespace

int interfaceNamed(const char* name)
{
    if (!name)
        return -1;
    for (int id = 0; id < vork_bridge::interface_count; ++id)
        if (interfaces[id].identifier && std::strcmp(interfaces[id].identifier, name) == 0)
            return id;
    return -1;
}

void* bringOwnedBy(Abi to, int id, void* pointer, void* owner)
{
    if (!pointer)
        return nullptr;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto found = r.records.find(pointer);
        if (found != r.records.end() && found->second.id == id)
            return found->second.original;
        const auto ownerRecord = r.records.find(owner);
        if (ownerRecord != r.records.end())
            for (void* held : ownerRecord->second.held)
            {
                // Cannot miss: a wrapper leaves its owner's list under the same lock under which
                // its record goes.
                const Record& record = r.records.at(held);
                if (record.id == id && record.original == pointer)
                    return held;
            }
    }
    // The lock ended with the block above; makeWrapper takes the same mutex and would deadlock
    // inside it.
    return makeWrapper(to, id, pointer, owner, false);
}

// For methods that return *this, such as ProbeString's operator=: the result equals target, so the
// caller gets back self, the wrapper it called on.
void* bringReturned(Abi to, int id, void* result, void* target, void* self)
{
    return result == target ? self : bringOwnedBy(to, id, result, self);
}

void release(void* wrapper)
{
    Record record;
    // Taking the record first makes the destructor's own call of wrapperGone find nothing, so the
    // original survives. A pointer without a record is left alone.
    if (!takeRecord(wrapper, record))
        return;
    for (void* held : record.held)
        release(held);
    destroyWrapper(record.abi, record.id, wrapper);
}

void wrapperGone(void* wrapper) noexcept
{
    try
    {
        Record record;
        if (!takeRecord(wrapper, record))
            return;
        for (void* held : record.held)
            release(held);
        // Reached only when the holder deleted the wrapper. Deleting the Itanium adapter of a
        // mount, for instance, deletes the Microsoft-ABI mount behind it.
        if (record.ownsOriginal)
            deleteObject(otherAbi(record.abi), record.id, record.original);
    }
    catch (...)
    {
    }
}

Crossing::Crossing(Abi to, int id, void* pointer) : crossed(nullptr)
{
    if (!pointer || findOriginal(id, pointer, crossed))
        return;
    crossed = makeWrapper(to, id, pointer, nullptr, false);
    made = true;
}

Crossing::~Crossing()
{
    if (!made)
        return;
    try
    {
        release(crossed);
    }
    catch (...)
    {
    }
}

void Crossing::handTo(void* owner)
{
    if (!made)
        return;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto ownerRecord = r.records.find(owner);
    const auto record = r.records.find(crossed);
    if (ownerRecord == r.records.end() || record == r.records.end())
        return;
    // push_back comes first since it may throw: made is still true then and the destructor
    // releases the wrapper.
    ownerRecord->second.held.push_back(crossed);
    record->second.owner = owner;
    made = false;
}

// One element more than asked, null, so that even an array of none is a valid pointer.
ArrayCrossing::ArrayCrossing(Abi to, int id, int count, void** pointers)
    : given(pointers != nullptr), crossed(given ? std::max(count, 0) + 1 : 0, nullptr)
{
    try
    {
        // A count of 3 gives four elements and a count of -1 gives one; a null array gives none
        // and pointers() returns null.
        for (int i = 0; i < count && given; ++i)
        {
            if (!pointers[i] || findOriginal(id, pointers[i], crossed[i]))
                continue;
            crossed[i] = makeWrapper(to, id, pointers[i], nullptr, false);
            made.push_back(crossed[i]);
        }
    }
    catch (...)
    {
        // The destructor does not run for an object whose constructor threw.
        for (void* wrapper : made)
            release(wrapper);
        throw;
    }
}

ArrayCrossing::~ArrayCrossing()
{
    try
    {
        for (void* wrapper : made)
            release(wrapper);
    }
    catch (...)
    {
    }
}

int crossPlugInName(Abi plugIn, void* str, const std::function<int(void* str)>& call)
{
    const Crossing crossed(plugIn, vork_bridge::id_BasicStringInterface, str);
    return call(crossed.pointer());
}

int crossPlugInFactory(Abi plugIn, void* const (&services)[serviceCount], void** objectOut, const FactoryCall& call)
{
    // In the order of sbPlugInFactory2's parameters.
    static constexpr int serviceIds[serviceCount] = {
        vork_bridge::id_SerXInterface,     vork_bridge::id_TheSkyXFacadeForDriversInterface,
        vork_bridge::id_SleeperInterface,  vork_bridge::id_BasicIniUtilInterface,
        vork_bridge::id_LoggerInterface,   vork_bridge::id_MutexInterface,
        vork_bridge::id_TickCountInterface};
    void* crossed[serviceCount] = {};
    std::vector<void*> made;
    const auto releaseMade = [&made]
    {
        for (void* wrapper : made)
            release(wrapper);
    };
    void* object = nullptr;
    int result = 0;
    try
    {
        for (int i = 0; i < serviceCount; ++i)
        {
            bool wrapped = false;
            crossed[i] = wrapOwning(plugIn, serviceIds[i], services[i], wrapped);
            if (wrapped)
                made.push_back(crossed[i]);
        }
        // The plug-in writes into a local, so the caller never sees an object of the plug-in's
        // ABI.
        result = call(crossed, objectOut ? &object : nullptr);
    }
    catch (...)
    {
        // release spares the services themselves, so after a failure they still belong to the
        // caller.
        releaseMade();
        throw;
    }
    if (!objectOut)
        return result;
    // Without an object the plug-in took none of the services.
    if (!object)
    {
        releaseMade();
        *objectOut = nullptr;
        return result;
    }
    try
    {
        bool wrapped = false;
        *objectOut = wrapOwning(otherAbi(plugIn), vork_bridge::id_MountDriverInterface, object, wrapped);
    }
    catch (...)
    {
        // Nobody else knows the object yet, so it is deleted here, in its own ABI.
        deleteObject(plugIn, vork_bridge::id_MountDriverInterface, object);
        throw;
    }
    return result;
}

void noteAdapted(int id) noexcept
{
    adapted[id].store(true, std::memory_order_relaxed);
}

void noteCall(int slot) noexcept
{
    called[slot].store(true, std::memory_order_relaxed);
}

std::vector<std::string> uncalledAdapterSlots()
{
    std::vector<std::string> uncalled;
    for (int id = 0; id < vork_bridge::interface_count; ++id)
    {
        if (!adapted[id].load(std::memory_order_relaxed))
            continue;
        const InterfaceInfo& info = interfaces[id];
        // Slots of all interfaces share one array: with firstSlot 10 and slotCount 3, this
        // interface has called[10] to called[12].
        for (int slot = 0; slot < info.slotCount; ++slot)
            if (!called[info.firstSlot + slot].load(std::memory_order_relaxed))
                uncalled.emplace_back(info.slots[slot]);
    }
    return uncalled;
}
} // namespace vork::bridge

extern "C" void vork_bridge_face_gone(void* face) noexcept
{
    vork::bridge::wrapperGone(face);
}
