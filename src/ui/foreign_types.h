/*
 * Gives QML names for C++ classes without touching those classes. Each struct is an empty gadget
 * that is never used as an object: Q_GADGET makes moc process it, QML_FOREIGN points the
 * registration at the real class, and QML_NAMED_ELEMENT supplies the class's name, where a plain
 * element would take the struct's. Instances reach QML from C++, and the uncreatable text is the
 * error shown if QML tries to make one. Exposing another class takes its header and one more
 * struct of this shape.
 */
#pragma once

// The core's objects as QML types: the screens declare typed properties of them and read their
// enums by name. The core itself stays free of Qt Qml, so they are registered here; QML never
// creates them.
#include <QtQml/qqml.h>

#include "account/auth_service.h"
#include "dashboard/archive_controller.h"
#include "dashboard/auto_pinner.h"
#include "dashboard/collection_tree_model.h"
#include "dashboard/confirm_broker.h"
#include "dashboard/dashboard_controller.h"
#include "dashboard/dashboard_hero.h"
#include "dashboard/fandom_cards_model.h"
#include "dashboard/operation_gate.h"
#include "dashboard/pin_run_controller.h"
#include "dashboard/toaster.h"
#include "ipfs/kubo_service.h"
#include "network/network_fetch_preferences.h"
#include "network/peer_list_model.h"
#include "network/peers_controller.h"
#include "network/preferences_controller.h"
#include "replication/replication_controller.h"
#include "screens/login_controller.h"
#include "startup/kolvex_ipfs_app.h"
#include "util/log_book.h"

namespace kolvex::ui {

// The element name is what QML files refer to, so changing it here breaks them even though the C++
// still compiles.
struct ForeignKolvexIpfsApp {
    Q_GADGET
    QML_FOREIGN(kolvex::KolvexIpfsApp)
    QML_NAMED_ELEMENT(KolvexIpfsApp)
    QML_UNCREATABLE("the app root comes from start-up")
};

// The window receives an instance as its initial property `startup`, passed as a plain QObject
// pointer; this entry lets QML name the real type.
struct ForeignAppStartup {
    Q_GADGET
    QML_FOREIGN(kolvex::AppStartup)
    QML_NAMED_ELEMENT(AppStartup)
    QML_UNCREATABLE("the host makes it")
};

struct ForeignLogBook {
    Q_GADGET
    QML_FOREIGN(kolvex::LogBook)
    QML_NAMED_ELEMENT(LogBook)
    QML_UNCREATABLE("the app and the daemon supervisor keep their logs")
};

// Being uncreatable doesn't hide a type: QML can still declare properties of it and read enums
// that the class exposes to its meta-object.
struct ForeignAuthService {
    Q_GADGET
    QML_FOREIGN(kolvex::AuthService)
    QML_NAMED_ELEMENT(AuthService)
    QML_UNCREATABLE("start-up makes it")
};

struct ForeignLoginController {
    Q_GADGET
    QML_FOREIGN(kolvex::LoginController)
    QML_NAMED_ELEMENT(LoginController)
    QML_UNCREATABLE("the app root makes it")
};

struct ForeignKuboService {
    Q_GADGET
    QML_FOREIGN(kolvex::KuboService)
    QML_NAMED_ELEMENT(KuboService)
    QML_UNCREATABLE("start-up makes it")
};

// Registering this class doesn't register the types of the objects it hands out, so its parts have
// entries of their own below.
struct ForeignDashboardController {
    Q_GADGET
    QML_FOREIGN(kolvex::DashboardController)
    QML_NAMED_ELEMENT(DashboardController)
    QML_UNCREATABLE("the app root makes it")
};

struct ForeignPinRunController {
    Q_GADGET
    QML_FOREIGN(kolvex::PinRunController)
    QML_NAMED_ELEMENT(PinRunController)
    QML_UNCREATABLE("part of the DashboardController")
};

// Sits two levels down: this belongs to the PinRunController, which in turn belongs to the
// DashboardController.
struct ForeignAutoPinner {
    Q_GADGET
    QML_FOREIGN(kolvex::AutoPinner)
    QML_NAMED_ELEMENT(AutoPinner)
    QML_UNCREATABLE("part of the PinRunController")
};

struct ForeignToaster {
    Q_GADGET
    QML_FOREIGN(kolvex::Toaster)
    QML_NAMED_ELEMENT(Toaster)
    QML_UNCREATABLE("part of the DashboardController")
};

struct ForeignConfirmBroker {
    Q_GADGET
    QML_FOREIGN(kolvex::ConfirmBroker)
    QML_NAMED_ELEMENT(ConfirmBroker)
    QML_UNCREATABLE("part of the DashboardController")
};

struct ForeignFandomCardsModel {
    Q_GADGET
    QML_FOREIGN(kolvex::FandomCardsModel)
    QML_NAMED_ELEMENT(FandomCardsModel)
    QML_UNCREATABLE("part of the DashboardController")
};

struct ForeignDashboardHero {
    Q_GADGET
    QML_FOREIGN(kolvex::DashboardHero)
    QML_NAMED_ELEMENT(DashboardHero)
    QML_UNCREATABLE("part of the DashboardController")
};

struct ForeignCollectionTreeModel {
    Q_GADGET
    QML_FOREIGN(kolvex::CollectionTreeModel)
    QML_NAMED_ELEMENT(CollectionTreeModel)
    QML_UNCREATABLE("part of the DashboardController")
};

struct ForeignOperationGate {
    Q_GADGET
    QML_FOREIGN(kolvex::OperationGate)
    QML_NAMED_ELEMENT(OperationGate)
    QML_UNCREATABLE("part of the DashboardController")
};

struct ForeignArchiveController {
    Q_GADGET
    QML_FOREIGN(kolvex::ArchiveController)
    QML_NAMED_ELEMENT(ArchiveController)
    QML_UNCREATABLE("part of the DashboardController")
};

struct ForeignPreferencesController {
    Q_GADGET
    QML_FOREIGN(kolvex::PreferencesController)
    QML_NAMED_ELEMENT(PreferencesController)
    QML_UNCREATABLE("the app root makes it")
};

struct ForeignPeersController {
    Q_GADGET
    QML_FOREIGN(kolvex::PeersController)
    QML_NAMED_ELEMENT(PeersController)
    QML_UNCREATABLE("part of the PreferencesController")
};

// The chain here runs from PreferencesController through PeersController to this model, and QML
// needs a registered type at each step to use typed access throughout.
struct ForeignPeerListModel {
    Q_GADGET
    QML_FOREIGN(kolvex::PeerListModel)
    QML_NAMED_ELEMENT(PeerListModel)
    QML_UNCREATABLE("part of the PeersController")
};

struct ForeignNetworkFetchPreferences {
    Q_GADGET
    QML_FOREIGN(kolvex::NetworkFetchPreferences)
    QML_NAMED_ELEMENT(NetworkFetchPreferences)
    QML_UNCREATABLE("part of the PreferencesController")
};

struct ForeignReplicationController {
    Q_GADGET
    QML_FOREIGN(kolvex::ReplicationController)
    QML_NAMED_ELEMENT(ReplicationController)
    QML_UNCREATABLE("start-up makes it")
};

// No header named after this class is included above, so its definition arrives through another
// one; take care when trimming the includes.
struct ForeignReplicationServicesModel {
    Q_GADGET
    QML_FOREIGN(kolvex::ReplicationServicesModel)
    QML_NAMED_ELEMENT(ReplicationServicesModel)
    QML_UNCREATABLE("part of the ReplicationController")
};

}  // namespace kolvex::ui
