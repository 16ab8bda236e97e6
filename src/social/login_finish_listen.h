// LoginFinishListen: what becomes of the device's and the service's copy of
// the player data after a sign-in downloaded the player document. It hears
// "LoginFinishReadData" (the document's data object) as a global listener:
//
//   an empty document            every local record is uploaded
//   no local progress            every record takes the server copy
//   a guest with progress        a field-by-field merge (the larger count,
//                                either flag, the service's activity state)
//   a social login with progress the comparison dialog: the player keeps
//                                one copy
//
// then the account record takes the login ("Account.RefreshAccount"), the
// screens refresh ("AccountDataSynced") and "Guest_Login" Success is told.
// A record the document lacks or holds in a form that does not read is left
// as it is on the device by the guest merge.
//
//   LoginFinishListen::Create();      // once, before the first login can finish
//
// The component sits on a persistent object of its own and registers at
// its start. Main thread only.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/ordered_map.h"
#include "src/data/assemble_db.h"
#include "src/data/data_info.h"

class LoginFinishListen : public engine::Component {
public:
    static constexpr const char* kObjectName = "LoginFinishListen";
    // The persistent object with the component, made once.
    static LoginFinishListen* Create();

    // The online copy of the last download, by record name.
    engine::OrderedMap<std::string, DataCenter::RecordCopy> _dict_cls;

    void LoginFinishReadData(const DataCenter::Json& data);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void _UploadDoc();
    void _DownloadDoc(const DataCenter::Json& data);
    void TakeServerCopy();
    void GuestMerge();
    void OpenComparison();
    void OnComparisonChosen(bool online);
    void FinishingSteps();

    template <class T>
    const T* Online(const std::string& name) const;
    // The document's entry of the record carries the field, and the field is
    // one the document holds at all (not kept on the device only).
    template <class T>
    bool ServerHolds(const std::string& name, std::string_view field) const;

    // Records the document held in a readable form, and those it held in
    // a form that does not read.
    engine::OrderedMap<std::string, bool> _present;
    engine::OrderedMap<std::string, bool> _unreadable;
    // The records' entries as the document gave them.
    engine::OrderedMap<std::string, DataCenter::Json> _entries;
};
