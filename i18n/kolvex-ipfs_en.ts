<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
    <context>
        <name>PinStats</name>
        <message>
            <source>%1% replicated</source>
            <extracomment>The share of the collection's assets pinned on this computer; %1 is "42.9"</extracomment>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>PinStatus</name>
        <message>
            <source>Errors</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Pinned</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Pinning</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Partial</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Queued</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>error</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>pinned</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>pinning…</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>queued</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>TrayToolTip</name>
        <message numerus="yes">
            <source>IPFS daemon ready · %n peers</source>
            <translation>
                <numerusform>IPFS daemon ready · %n peer</numerusform>
                <numerusform>IPFS daemon ready · %n peers</numerusform>
            </translation>
        </message>
        <message>
            <source>IPFS daemon starting…</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>IPFS daemon unreachable</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>IPFS daemon idle</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Pinning %1 of %2</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Pinning…</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>kolvex::ArchiveController</name>
        <message>
            <source>Cancel</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Cancel (%1/%2)</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Free space?</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Remove blocks no pinned asset needs? Pinned assets are kept.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Free space</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Freeing space…</source>
            <translation type="unfinished" />
        </message>
        <message numerus="yes">
            <source>Freeing space… %n blocks removed.</source>
            <translation>
                <numerusform>Freeing space… %n block removed.</numerusform>
                <numerusform>Freeing space… %n blocks removed.</numerusform>
            </translation>
        </message>
        <message>
            <source>Freed %1.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Free space cancelled.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Free space failed: %1</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Verifying %1/%2…</source>
            <translation type="unfinished" />
        </message>
        <message numerus="yes">
            <source>All %n pinned assets verified.</source>
            <translation>
                <numerusform>The %n pinned asset is verified.</numerusform>
                <numerusform>All %n pinned assets verified.</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%1 of %n pinned assets were incomplete and are queued again.</source>
            <translation>
                <numerusform>%1 of %n pinned asset was incomplete and is queued again.</numerusform>
                <numerusform>%1 of %n pinned assets were incomplete and are queued again.</numerusform>
            </translation>
        </message>
        <message>
            <source>Verify cancelled.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Verify failed: %1</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Export failed: cannot create the folder %1.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Export failed: cannot write to %1 (%2).</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Exporting %1/%2…</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>the IPFS node stopped answering</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>cannot write the manifest (%1)</source>
            <translation type="unfinished" />
        </message>
        <message numerus="yes">
            <source>%1 of %n archives</source>
            <extracomment>How many of the run's archives were written: "3 of 12 archives"</extracomment>
            <translation>
                <numerusform>%1 of %n archive</numerusform>
                <numerusform>%1 of %n archives</numerusform>
            </translation>
        </message>
        <message>
            <source>Export cancelled; %1 are in the folder.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Export stopped: %1; %2 are in the folder.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Exported %1; %2 failed: %3</source>
            <translation type="unfinished" />
        </message>
        <message numerus="yes">
            <source>Exported %n archives to %1.</source>
            <translation>
                <numerusform>Exported %n archive to %1.</numerusform>
                <numerusform>Exported %n archives to %1.</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>kolvex::CollectionTreeModel</name>
        <message>
            <source>No error details recorded.</source>
            <translation type="unfinished" />
        </message>
        <message numerus="yes">
            <source>%n assets</source>
            <translation>
                <numerusform>%n asset</numerusform>
                <numerusform>%n assets</numerusform>
            </translation>
        </message>
        <message>
            <source>%1 · %2</source>
            <extracomment>An item's subtitle: "3 variants · 12 assets"</extracomment>
            <translation type="unfinished" />
        </message>
        <message numerus="yes">
            <source>%n variants</source>
            <translation>
                <numerusform>%n variant</numerusform>
                <numerusform>%n variants</numerusform>
            </translation>
        </message>
        <message>
            <source>%1 pinned</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>kolvex::DashboardController</name>
        <message>
            <source>Reset IPFS?</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>This clears the local database that tracks which images have been pinned. Your IPFS node will not be affected.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Cancel</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Reset</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>kolvex::DesktopIntegration</name>
        <message>
            <source>No system tray is available on this desktop.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Show</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Quit</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>kolvex::KuboService</name>
        <message>
            <source>%1 used</source>
            <extracomment>The daemon's repository size: "12.3 MB used"</extracomment>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>kolvex::LoginController</name>
        <message>
            <source>Please enter a valid email address.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Password must be at least 6 characters.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Sign in failed. Please try again.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Google sign-in failed. Please try again.</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>kolvex::PinRunController</name>
        <message>
            <source>Pin failed: %1</source>
            <extracomment>%1 is the daemon's or the download's error text</extracomment>
            <translation type="unfinished" />
        </message>
        <message>
            <source>No error details recorded.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Cancel</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Cancel (%1/%2)</source>
            <extracomment>The cancel button of a running Pin All: done/total</extracomment>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Pinning %1/%2…</source>
            <translation type="unfinished" />
        </message>
        <message numerus="yes">
            <source>%n assets were no longer pinned on this node and are queued again.</source>
            <translation>
                <numerusform>%n asset was no longer pinned on this node and is queued again.</numerusform>
                <numerusform>%n assets were no longer pinned on this node and are queued again.</numerusform>
            </translation>
        </message>
        <message>
            <source>Preparing pins…</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Pin All Images?</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Yes, Pin All</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Pinning cancelled.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Pinning…</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Pinned successfully.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Unpinning…</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Unpinned.</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Unpin failed: %1</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Would you like to pin all %L1 images associated with your collectibles? This could take several minutes.</source>
            <translation type="unfinished" />
        </message>
    </context>
</TS>
