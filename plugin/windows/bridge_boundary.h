#ifndef VORK_PLUGIN_WINDOWS_BRIDGE_BOUNDARY_H
#define VORK_PLUGIN_WINDOWS_BRIDGE_BOUNDARY_H

// The extern "C" functions between the two ABIs that are not a slot's. Both sides include this;
// an interface pointer crosses as void*, an interface id as the int of vork_bridge::InterfaceId.
extern "C"
{
    // Defined in the Microsoft ABI (generated): a new face over an Itanium object, nullptr when
    // memory is short; the destruction of a face by the bridge; the deletion of a Microsoft-ABI
    // object the bridge owns.
    void* vork_bridge_new_face(int id, void* target);
    void vork_bridge_delete_face(int id, void* face);
    void vork_bridge_delete_microsoft(int id, void* object);

    // Defined in the Itanium ABI: a face is being destroyed, by the bridge or by whoever holds it.
    void vork_bridge_face_gone(void* face) noexcept;

    // Defined in the Itanium ABI of the plug-in: what the host's two entry points call.
    int vork_bridge_plugInName2(void* str) noexcept;
    int vork_bridge_plugInFactory2(const char* pszDisplayName, const int& nInstanceIndex, void* pSerXIn,
                                   void* pTheSkyXIn, void* pSleeperIn, void* pIniUtilIn, void* pLoggerIn,
                                   void* pIOMutexIn, void* pTickCountIn, void** ppObjectOut) noexcept;
}

#endif
