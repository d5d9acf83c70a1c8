<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en_US">
    <context>
        <name>PinStats</name>
        <message>
            <source>%1% replicated</source>
            <extracomment>The share of the collection's assets pinned on this computer; %1 is "42.9"</extracomment>
            <translation>%1 % repliziert</translation>
        </message>
    </context>
    <context>
        <name>PinStatus</name>
        <message>
            <source>Errors</source>
            <translation>Fehler</translation>
        </message>
        <message>
            <source>Pinned</source>
            <translation>Gepinnt</translation>
        </message>
        <message>
            <source>Pinning</source>
            <translation>Wird gepinnt</translation>
        </message>
        <message>
            <source>Partial</source>
            <translation>Teilweise</translation>
        </message>
        <message>
            <source>Queued</source>
            <translation>Wartend</translation>
        </message>
        <message>
            <source>error</source>
            <translation>Fehler</translation>
        </message>
        <message>
            <source>pinned</source>
            <translation>gepinnt</translation>
        </message>
        <message>
            <source>pinning…</source>
            <translation>wird gepinnt…</translation>
        </message>
        <message>
            <source>queued</source>
            <translation>wartend</translation>
        </message>
    </context>
    <context>
        <name>TrayToolTip</name>
        <message numerus="yes">
            <source>IPFS daemon ready · %n peers</source>
            <translation>
                <numerusform>IPFS-Daemon bereit · %n Peer</numerusform>
                <numerusform>IPFS-Daemon bereit · %n Peers</numerusform>
            </translation>
        </message>
        <message>
            <source>IPFS daemon starting…</source>
            <translation>IPFS-Daemon startet…</translation>
        </message>
        <message>
            <source>IPFS daemon unreachable</source>
            <translation>IPFS-Daemon nicht erreichbar</translation>
        </message>
        <message>
            <source>IPFS daemon idle</source>
            <translation>IPFS-Daemon inaktiv</translation>
        </message>
        <message>
            <source>Pinning %1 of %2</source>
            <translation>Pinne %1 von %2</translation>
        </message>
        <message>
            <source>Pinning…</source>
            <translation>Wird gepinnt…</translation>
        </message>
    </context>
    <context>
        <name>kolvex::ArchiveController</name>
        <message>
            <source>Cancel</source>
            <translation>Abbrechen</translation>
        </message>
        <message>
            <source>Cancel (%1/%2)</source>
            <translation>Abbrechen (%1/%2)</translation>
        </message>
        <message>
            <source>Free space?</source>
            <translation>Speicher freigeben?</translation>
        </message>
        <message>
            <source>Remove blocks no pinned asset needs? Pinned assets are kept.</source>
            <translation>Blöcke entfernen, die kein gepinntes Asset braucht? Gepinnte Assets bleiben erhalten.</translation>
        </message>
        <message>
            <source>Free space</source>
            <translation>Speicher freigeben</translation>
        </message>
        <message>
            <source>Freeing space…</source>
            <translation>Speicher wird freigegeben…</translation>
        </message>
        <message numerus="yes">
            <source>Freeing space… %n blocks removed.</source>
            <translation>
                <numerusform>Speicher wird freigegeben… %n Block entfernt.</numerusform>
                <numerusform>Speicher wird freigegeben… %n Blöcke entfernt.</numerusform>
            </translation>
        </message>
        <message>
            <source>Freed %1.</source>
            <translation>%1 freigegeben.</translation>
        </message>
        <message>
            <source>Free space cancelled.</source>
            <translation>Freigeben abgebrochen.</translation>
        </message>
        <message>
            <source>Free space failed: %1</source>
            <translation>Freigeben fehlgeschlagen: %1</translation>
        </message>
        <message>
            <source>Verifying %1/%2…</source>
            <translation>Prüfe %1/%2…</translation>
        </message>
        <message numerus="yes">
            <source>All %n pinned assets verified.</source>
            <translation>
                <numerusform>Das gepinnte Asset ist geprüft.</numerusform>
                <numerusform>Alle %n gepinnten Assets sind geprüft.</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%1 of %n pinned assets were incomplete and are queued again.</source>
            <translation>
                <numerusform>%1 von %n gepinnten Asset war unvollständig und wartet erneut.</numerusform>
                <numerusform>%1 von %n gepinnten Assets waren unvollständig und warten erneut.</numerusform>
            </translation>
        </message>
        <message>
            <source>Verify cancelled.</source>
            <translation>Prüfung abgebrochen.</translation>
        </message>
        <message>
            <source>Verify failed: %1</source>
            <translation>Prüfung fehlgeschlagen: %1</translation>
        </message>
        <message>
            <source>Export failed: cannot create the folder %1.</source>
            <translation>Export fehlgeschlagen: Der Ordner %1 kann nicht angelegt werden.</translation>
        </message>
        <message>
            <source>Export failed: cannot write to %1 (%2).</source>
            <translation>Export fehlgeschlagen: In %1 kann nicht geschrieben werden (%2).</translation>
        </message>
        <message>
            <source>Exporting %1/%2…</source>
            <translation>Exportiere %1/%2…</translation>
        </message>
        <message>
            <source>the IPFS node stopped answering</source>
            <translation>der IPFS-Knoten antwortet nicht mehr</translation>
        </message>
        <message>
            <source>cannot write the manifest (%1)</source>
            <translation>das Manifest kann nicht geschrieben werden (%1)</translation>
        </message>
        <message numerus="yes">
            <source>%1 of %n archives</source>
            <extracomment>How many of the run's archives were written: "3 of 12 archives"</extracomment>
            <translation>
                <numerusform>%1 von %n Archiv</numerusform>
                <numerusform>%1 von %n Archiven</numerusform>
            </translation>
        </message>
        <message>
            <source>Export cancelled; %1 are in the folder.</source>
            <translation>Export abgebrochen; %1 liegen im Ordner.</translation>
        </message>
        <message>
            <source>Export stopped: %1; %2 are in the folder.</source>
            <translation>Export angehalten: %1; %2 liegen im Ordner.</translation>
        </message>
        <message>
            <source>Exported %1; %2 failed: %3</source>
            <translation>%1 exportiert; %2 fehlgeschlagen: %3</translation>
        </message>
        <message numerus="yes">
            <source>Exported %n archives to %1.</source>
            <translation>
                <numerusform>%n Archiv nach %1 exportiert.</numerusform>
                <numerusform>%n Archive nach %1 exportiert.</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>kolvex::CollectionTreeModel</name>
        <message>
            <source>No error details recorded.</source>
            <translation>Keine Fehlerdetails aufgezeichnet.</translation>
        </message>
        <message numerus="yes">
            <source>%n assets</source>
            <translation>
                <numerusform>%n Asset</numerusform>
                <numerusform>%n Assets</numerusform>
            </translation>
        </message>
        <message>
            <source>%1 · %2</source>
            <extracomment>An item's subtitle: "3 variants · 12 assets"</extracomment>
            <translation>%1 · %2</translation>
        </message>
        <message numerus="yes">
            <source>%n variants</source>
            <translation>
                <numerusform>%n Variante</numerusform>
                <numerusform>%n Varianten</numerusform>
            </translation>
        </message>
        <message>
            <source>%1 pinned</source>
            <translation>%1 gepinnt</translation>
        </message>
    </context>
    <context>
        <name>kolvex::DashboardController</name>
        <message>
            <source>Reset IPFS?</source>
            <translation>IPFS zurücksetzen?</translation>
        </message>
        <message>
            <source>This clears the local database that tracks which images have been pinned. Your IPFS node will not be affected.</source>
            <translation>Das leert die lokale Datenbank, die festhält, welche Bilder gepinnt sind. Dein IPFS-Knoten bleibt unverändert.</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Abbrechen</translation>
        </message>
        <message>
            <source>Reset</source>
            <translation>Zurücksetzen</translation>
        </message>
    </context>
    <context>
        <name>kolvex::DesktopIntegration</name>
        <message>
            <source>No system tray is available on this desktop.</source>
            <translation>Diese Arbeitsumgebung hat keinen Systemabschnitt der Kontrollleiste.</translation>
        </message>
        <message>
            <source>Show</source>
            <translation>Anzeigen</translation>
        </message>
        <message>
            <source>Quit</source>
            <translation>Beenden</translation>
        </message>
    </context>
    <context>
        <name>kolvex::KuboService</name>
        <message>
            <source>%1 used</source>
            <extracomment>The daemon's repository size: "12.3 MB used"</extracomment>
            <translation>%1 belegt</translation>
        </message>
    </context>
    <context>
        <name>kolvex::LoginController</name>
        <message>
            <source>Please enter a valid email address.</source>
            <translation>Bitte gib eine gültige E-Mail-Adresse ein.</translation>
        </message>
        <message>
            <source>Password must be at least 6 characters.</source>
            <translation>Das Passwort muss mindestens 6 Zeichen lang sein.</translation>
        </message>
        <message>
            <source>Sign in failed. Please try again.</source>
            <translation>Anmeldung fehlgeschlagen. Bitte versuche es erneut.</translation>
        </message>
        <message>
            <source>Google sign-in failed. Please try again.</source>
            <translation>Anmeldung mit Google fehlgeschlagen. Bitte versuche es erneut.</translation>
        </message>
    </context>
    <context>
        <name>kolvex::PinRunController</name>
        <message>
            <source>Pin failed: %1</source>
            <extracomment>%1 is the daemon's or the download's error text</extracomment>
            <translation>Pinnen fehlgeschlagen: %1</translation>
        </message>
        <message>
            <source>No error details recorded.</source>
            <translation>Keine Fehlerdetails aufgezeichnet.</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Abbrechen</translation>
        </message>
        <message>
            <source>Cancel (%1/%2)</source>
            <extracomment>The cancel button of a running Pin All: done/total</extracomment>
            <translation>Abbrechen (%1/%2)</translation>
        </message>
        <message>
            <source>Pinning %1/%2…</source>
            <translation>Pinne %1/%2…</translation>
        </message>
        <message numerus="yes">
            <source>%n assets were no longer pinned on this node and are queued again.</source>
            <translation>
                <numerusform>%n Asset war auf diesem Knoten nicht mehr gepinnt und wartet erneut.</numerusform>
                <numerusform>%n Assets waren auf diesem Knoten nicht mehr gepinnt und warten erneut.</numerusform>
            </translation>
        </message>
        <message>
            <source>Preparing pins…</source>
            <translation>Pins werden vorbereitet…</translation>
        </message>
        <message>
            <source>Pin All Images?</source>
            <translation>Alle Bilder pinnen?</translation>
        </message>
        <message>
            <source>Yes, Pin All</source>
            <translation>Ja, alle pinnen</translation>
        </message>
        <message>
            <source>Pinning cancelled.</source>
            <translation>Pinnen abgebrochen.</translation>
        </message>
        <message>
            <source>Pinning…</source>
            <translation>Wird gepinnt…</translation>
        </message>
        <message>
            <source>Pinned successfully.</source>
            <translation>Erfolgreich gepinnt.</translation>
        </message>
        <message>
            <source>Unpinning…</source>
            <translation>Pin wird entfernt…</translation>
        </message>
        <message>
            <source>Unpinned.</source>
            <translation>Pin entfernt.</translation>
        </message>
        <message>
            <source>Unpin failed: %1</source>
            <translation>Entfernen des Pins fehlgeschlagen: %1</translation>
        </message>
        <message>
            <source>Would you like to pin all %L1 images associated with your collectibles? This could take several minutes.</source>
            <translation>Möchtest du alle %L1 Bilder deiner Sammelobjekte pinnen? Das kann einige Minuten dauern.</translation>
        </message>
    </context>
</TS>
