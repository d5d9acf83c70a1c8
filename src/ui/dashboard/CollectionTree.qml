import QtQuick
import QtQuick.Controls.Basic
import Qt.labs.qmlmodels
import Kolvex.Ui

// The collection tree of the fandom shown: one list over the controller's flat model of visible
// rows (set headers, items, variants, assets), one delegate per row kind, so only rows on screen
// exist. Actions go back to the model (pinRow, unpinRow, toggleRow) and are also emitted.
ListView {
    id: tree

    // Left and right margin of the cards inside the list.
    property real sideMargin: 20
    // Where each asset is kept beyond this node, for its tooltip; none without remote services.
    property ReplicationController replication: null

    // This node's source of the asset, then the services' states (one line each).
    function assetWhereabouts(key, assetUrl, pinned, sourceText) {
        if (!replication)
            return sourceText
        // Read for its change signal: the states follow it.
        replication.overallFigures
        const locations = replication.assetLocations(key.substring(0, key.indexOf("|")), assetUrl, pinned)
        return sourceText.length > 0 ? sourceText + "\n" + locations : locations
    }
    readonly property alias errorDialog: errorDialog

    signal rowToggled(int row)
    signal rowPinned(int row)
    signal rowUnpinned(int row)

    function callModel(name, row) {
        if (model && typeof model[name] === "function")
            model[name](row)
    }
    function toggle(row) { callModel("toggleRow", row); rowToggled(row) }
    function pin(row) { callModel("pinRow", row); rowPinned(row) }
    function unpin(row) { callModel("unpinRow", row); rowUnpinned(row) }
    function copyText(text) {
        clipboardHelper.text = text
        clipboardHelper.selectAll()
        clipboardHelper.copy()
        clipboardHelper.text = ""
    }
    // Top of the list, header included (positionViewAtBeginning stops at the first row).
    function scrollToTop() {
        positionViewAtBeginning()
        contentY = originY
    }
    function openGateway(url) {
        if (url && url.length > 0)
            Qt.openUrlExternally(url)  // a URL that cannot be opened is ignored
    }

    // One Tab stop for the whole tree: Up and Down move through the rows (the row with focus
    // scrolls into view), Home and End jump, Left and Right collapse and expand (the rows take
    // those), Enter and Space toggle.
    activeFocusOnTab: true
    keyNavigationEnabled: true
    highlightFollowsCurrentItem: false
    Accessible.role: Accessible.Tree
    Accessible.name: qsTr("Collection tree")
    onCurrentIndexChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)
    // Focus lands on a row (the current one, else the first), which shows the ring, and follows
    // the current row (a delegate's `focus: isCurrentItem` alone loses it to reused rows).
    onActiveFocusChanged: {
        if (activeFocus && count > 0 && currentIndex < 0)
            currentIndex = 0
        if (activeFocus && currentItem && !currentItem.activeFocus)
            currentItem.forceActiveFocus()
    }
    onCurrentItemChanged: if (activeFocus && currentItem) currentItem.forceActiveFocus()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Home && count > 0) {
            currentIndex = 0
            event.accepted = true
        } else if (event.key === Qt.Key_End && count > 0) {
            currentIndex = count - 1
            event.accepted = true
        }
    }

    clip: true
    boundsBehavior: Flickable.StopAtBounds
    reuseItems: true
    cacheBuffer: 200
    ScrollBar.vertical: KolScrollBar {}

    footer: Item {
        width: tree.width
        height: tree.count > 0 ? KolTokens.radiusXl + 2 + 24 : 24
        CardSlice {
            objectName: "lastCardEnd"
            visible: tree.count > 0
            x: tree.sideMargin
            width: parent.width - 2 * tree.sideMargin
            height: KolTokens.radiusXl + 2
            roundBottom: true
        }
    }

    delegate: DelegateChooser {
        role: "kind"

        DelegateChoice {
            roleValue: CollectionTreeModel.Set
            SetHeaderRow {
                required property int index
                required property var model
                // A row the view keeps for reuse is only culled, and a screen reader would still
                // read it: hidden until it is given a row again.
                ListView.onPooled: visible = false
                ListView.onReused: visible = true
                focus: ListView.isCurrentItem
                x: tree.sideMargin
                width: tree.width - 2 * tree.sideMargin
                closesPrevious: index > 0
                title: model.title
                totalCount: model.totalCount
                counterText: model.counterText
                progress: model.progress
                expanded: model.expanded
                hasPinAction: model.hasPinAction
                anyInFlight: model.anyInFlight
                onToggled: tree.toggle(index)
                onPinTapped: tree.pin(index)
            }
        }

        DelegateChoice {
            roleValue: CollectionTreeModel.Item
            ItemRow {
                required property int index
                required property var model
                ListView.onPooled: visible = false
                ListView.onReused: visible = true
                focus: ListView.isCurrentItem
                x: tree.sideMargin
                width: tree.width - 2 * tree.sideMargin
                title: model.title
                subtitle: model.subtitle
                initials: model.initials
                imageUrl: model.imageUrl || ""
                progress: model.progress
                counterText: model.counterText
                statusLabel: model.statusLabel
                statusBackground: model.statusBackground
                statusForeground: model.statusForeground
                expanded: model.expanded
                hasPinAction: model.hasPinAction
                anyInFlight: model.anyInFlight
                onToggled: tree.toggle(index)
                onPinTapped: tree.pin(index)
            }
        }

        DelegateChoice {
            roleValue: CollectionTreeModel.Variant
            VariantRow {
                required property int index
                required property var model
                ListView.onPooled: visible = false
                ListView.onReused: visible = true
                focus: ListView.isCurrentItem
                x: tree.sideMargin
                width: tree.width - 2 * tree.sideMargin
                title: model.title
                statusKind: model.statusKind
                imageUrl: model.imageUrl || ""
                progress: model.progress
                counterText: model.counterText
                expanded: model.expanded
                hasPinAction: model.hasPinAction
                anyInFlight: model.anyInFlight
                onToggled: tree.toggle(index)
                onPinTapped: tree.pin(index)
            }
        }

        DelegateChoice {
            roleValue: CollectionTreeModel.Asset
            AssetRow {
                required property int index
                required property var model
                ListView.onPooled: visible = false
                focus: ListView.isCurrentItem
                x: tree.sideMargin
                width: tree.width - 2 * tree.sideMargin
                fileName: model.fileName
                imageUrl: model.imageUrl || ""
                cid: model.cid || ""
                truncatedCid: model.truncatedCid || ""
                gatewayUrl: model.gatewayUrl || ""
                pinStatus: model.pinStatus
                statusKind: model.statusKind
                statusLabel: model.pinStatusLabel
                statusColor: model.pinStatusColor
                sourceText: tree.assetWhereabouts(model.key, model.imageUrl || "", model.pinStatus === "pinned", model.sourceText || "")
                inFlight: model.inFlight
                hasUnpinAction: model.hasUnpinAction
                onCopyRequested: cid => tree.copyText(cid)
                onOpenGateway: url => tree.openGateway(url)
                onErrorTapped: errorDialog.show(model.errorMessage)
                onPinTapped: tree.pin(index)
                onUnpinTapped: tree.unpin(index)
                // a reused row starts with its copy feedback cleared
                ListView.onReused: {
                    visible = true
                    copied = false
                }
            }
        }
    }

    TextEdit {
        id: clipboardHelper
        visible: false
    }

    PinErrorDialog {
        id: errorDialog
        objectName: "pinErrorDialog"
    }
}
