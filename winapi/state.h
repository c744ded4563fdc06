// Internal to the stand-in: hooks each part uses to reset its records.
#ifndef QRV_WINAPI_STATE_H
#define QRV_WINAPI_STATE_H

void qrvwinResetMemoryRecords();
void qrvwinResetDebugRecords();
void qrvwinResetWindowRecords();
void qrvwinResetScreenRecords();
void qrvwinResetGdiRecords();
void qrvwinResetInjection();
void qrvwinResetLibraryRecords();

// Counts a call by name and tells whether the test asked for this one to fail.
bool qrvwinInjectedFailure(const char *call);

#endif
