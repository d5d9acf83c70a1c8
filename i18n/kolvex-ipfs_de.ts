<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en_US">
<context>
    <name>AppWindow</name>
    <message>
        <source>Kolvex IPFS</source>
        <translation>Kolvex IPFS</translation>
    </message>
</context>
<context>
    <name>AssetRow</name>
    <message>
        <source>Keys: Delete unpins, P pins, Ctrl+C copies the CID, O opens it in the gateway, Enter shows a failed pin&apos;s error.</source>
        <translation>Tasten: Entf entpinnt, P pinnt, Strg+C kopiert die CID, O öffnet sie im Gateway, Eingabe zeigt den Fehler eines fehlgeschlagenen Pins.</translation>
    </message>
    <message>
        <source>Asset %1, %2</source>
        <translation>Asset %1, %2</translation>
    </message>
    <message>
        <source>Copy CID</source>
        <translation>CID kopieren</translation>
    </message>
    <message>
        <source>Open in gateway</source>
        <translation>Im Gateway öffnen</translation>
    </message>
    <message>
        <source>copied!</source>
        <translation>kopiert!</translation>
    </message>
    <message>
        <source>%1: show the error</source>
        <translation>%1: Fehler anzeigen</translation>
    </message>
</context>
<context>
    <name>AssetThumbnail</name>
    <message>
        <source>Open in gateway</source>
        <translation>Im Gateway öffnen</translation>
    </message>
</context>
<context>
    <name>CollectionTree</name>
    <message>
        <source>Collection tree</source>
        <translation>Sammlungsbaum</translation>
    </message>
</context>
<context>
    <name>ConfirmDialog</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CopyRow</name>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
</context>
<context>
    <name>DaemonErrorBanner</name>
    <message>
        <source>IPFS daemon couldn&apos;t start</source>
        <translation>IPFS-Daemon konnte nicht starten</translation>
    </message>
    <message>
        <source>Port %1 is already in use by another process. Pin All is disabled until the daemon is reachable.</source>
        <translation>Port %1 wird bereits von einem anderen Prozess belegt. „Alle pinnen“ ist gesperrt, bis der Daemon erreichbar ist.</translation>
    </message>
    <message>
        <source>Pin All is disabled until the daemon is reachable.</source>
        <translation>„Alle pinnen“ ist gesperrt, bis der Daemon erreichbar ist.</translation>
    </message>
    <message>
        <source>Process</source>
        <translation>Prozess</translation>
    </message>
    <message>
        <source>Exit code</source>
        <translation>Exit-Code</translation>
    </message>
    <message>
        <source>Retry connection</source>
        <translation>Verbindung erneut versuchen</translation>
    </message>
    <message>
        <source>View logs</source>
        <translation>Protokolle ansehen</translation>
    </message>
    <message>
        <source>View logs →</source>
        <translation>Protokolle ansehen →</translation>
    </message>
</context>
<context>
    <name>DaemonPanel</name>
    <message>
        <source>STARTING</source>
        <translation>STARTET</translation>
    </message>
    <message>
        <source>READY</source>
        <translation>BEREIT</translation>
    </message>
    <message>
        <source>ERROR</source>
        <translation>FEHLER</translation>
    </message>
    <message>
        <source>IDLE</source>
        <translation>INAKTIV</translation>
    </message>
    <message>
        <source>Starting daemon…</source>
        <translation>Daemon startet…</translation>
    </message>
    <message>
        <source>Daemon ready</source>
        <translation>Daemon bereit</translation>
    </message>
    <message>
        <source>Daemon unreachable</source>
        <translation>Daemon nicht erreichbar</translation>
    </message>
    <message>
        <source>Daemon idle</source>
        <translation>Daemon inaktiv</translation>
    </message>
    <message>
        <source>Spawning Kubo subprocess and binding ports…</source>
        <translation>Kubo-Prozess wird gestartet, Ports werden gebunden…</translation>
    </message>
    <message>
        <source>%1 · Kubo v%2</source>
        <translation>%1 · Kubo v%2</translation>
    </message>
    <message>
        <source>Could not bind to %1</source>
        <translation>Bindung an %1 nicht möglich</translation>
    </message>
    <message>
        <source>Click Start to launch the IPFS daemon.</source>
        <translation>Klicke auf „Daemon starten“, um den IPFS-Daemon zu starten.</translation>
    </message>
    <message>
        <source>Starting…</source>
        <translation>Startet…</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Neu starten</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Erneut versuchen</translation>
    </message>
    <message>
        <source>Start daemon</source>
        <translation>Daemon starten</translation>
    </message>
    <message>
        <source>IPFS DAEMON</source>
        <translation>IPFS-DAEMON</translation>
    </message>
    <message>
        <source>Peers</source>
        <translation>Peers</translation>
    </message>
    <message>
        <source>In</source>
        <translation>Ein</translation>
    </message>
    <message>
        <source>Out</source>
        <translation>Aus</translation>
    </message>
    <message numerus="yes">
        <source>%n peers</source>
        <translation>
            <numerusform>%n Peer</numerusform>
            <numerusform>%n Peers</numerusform>
        </translation>
    </message>
    <message>
        <source>Opens Preferences › Peers</source>
        <translation>Öffnet Einstellungen › Peers</translation>
    </message>
</context>
<context>
    <name>DashboardScreen</name>
    <message>
        <source>Export the archive of every fandom</source>
        <translation>Archiv aller Fandoms exportieren</translation>
    </message>
    <message>
        <source>Export the archive of %1</source>
        <translation>Archiv von %1 exportieren</translation>
    </message>
</context>
<context>
    <name>DevicePage</name>
    <message>
        <source>This device</source>
        <translation>Dieses Gerät</translation>
    </message>
    <message>
        <source>To replicate your collection to another computer, add one of these addresses in Preferences › Peers on that computer.</source>
        <translation>Um deine Sammlung auf einen anderen Computer zu replizieren, füge dort unter Einstellungen › Peers eine dieser Adressen hinzu.</translation>
    </message>
    <message>
        <source>Peer ID</source>
        <translation>Peer-ID</translation>
    </message>
    <message>
        <source>Copy peer ID</source>
        <translation>Peer-ID kopieren</translation>
    </message>
    <message>
        <source>Addresses</source>
        <translation>Adressen</translation>
    </message>
    <message>
        <source>Copy address %1</source>
        <translation>Adresse %1 kopieren</translation>
    </message>
</context>
<context>
    <name>DiskFull</name>
    <message>
        <source>The disk is full: cannot write the archive to %1</source>
        <translation>Der Datenträger ist voll: Das Archiv kann nicht nach %1 geschrieben werden</translation>
    </message>
    <message>
        <source>The disk is full: cannot save the pin state in %1</source>
        <translation>Der Datenträger ist voll: Der Pin-Zustand kann nicht in %1 gespeichert werden</translation>
    </message>
</context>
<context>
    <name>EmptyState</name>
    <message>
        <source>Sign out</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>Your collection is empty.</source>
        <translation>Deine Sammlung ist leer.</translation>
    </message>
    <message>
        <source>Once you own some kolvex, they&apos;ll show up here for you to pin to your local IPFS daemon. Time to start collecting!</source>
        <translation>Sobald du Kolvex besitzt, erscheinen sie hier und du kannst sie auf deinem lokalen IPFS-Daemon pinnen. Zeit, mit dem Sammeln anzufangen!</translation>
    </message>
    <message>
        <source>Browse Kolvex</source>
        <translation>Kolvex durchstöbern</translation>
    </message>
    <message>
        <source>Refresh collection</source>
        <translation>Sammlung aktualisieren</translation>
    </message>
    <message>
        <source>Permanent storage</source>
        <translation>Dauerhafte Speicherung</translation>
    </message>
    <message>
        <source>Pin your assets locally so they stay readable even if a gateway disappears.</source>
        <translation>Pinne deine Assets lokal, damit sie lesbar bleiben, auch wenn ein Gateway verschwindet.</translation>
    </message>
    <message>
        <source>Sync across devices</source>
        <translation>Auf allen Geräten synchron</translation>
    </message>
    <message>
        <source>Connect more peers in Preferences to replicate your collection automatically.</source>
        <translation>Verbinde in den Einstellungen weitere Peers, um deine Sammlung automatisch zu replizieren.</translation>
    </message>
    <message>
        <source>Earn rewards</source>
        <translation>Belohnungen verdienen</translation>
    </message>
    <message>
        <source>Hosting other collectors&apos; assets earns Kolvex Coins. Opt in from Settings.</source>
        <translation>Wer die Assets anderer Sammler bereitstellt, verdient Kolvex Coins. Aktiviere es in den Einstellungen.</translation>
    </message>
    <message>
        <source>Signed in as </source>
        <translation>Angemeldet als </translation>
    </message>
    <message>
        <source>Switch account</source>
        <translation>Konto wechseln</translation>
    </message>
    <message>
        <source>Open Preferences</source>
        <translation>Einstellungen öffnen</translation>
    </message>
</context>
<context>
    <name>ErrorBanner</name>
    <message numerus="yes">
        <source>%n assets failed to pin</source>
        <translation>
            <numerusform>%n Asset konnte nicht gepinnt werden</numerusform>
            <numerusform>%n Assets konnten nicht gepinnt werden</numerusform>
        </translation>
    </message>
    <message>
        <source>There was an error pinning one or more assets. Try restarting the IPFS Daemon and trying again.</source>
        <translation>Beim Pinnen eines oder mehrerer Assets ist ein Fehler aufgetreten. Starte den IPFS-Daemon neu und versuche es noch einmal.</translation>
    </message>
    <message>
        <source>Retry all</source>
        <translation>Alle erneut versuchen</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>FandomCard</name>
    <message>
        <source>%1 · %2</source>
        <extracomment>A fandom card&apos;s counts: &quot;3 sets · 12 items&quot;</extracomment>
        <translation>%1 · %2</translation>
    </message>
    <message numerus="yes">
        <source>%n sets</source>
        <translation>
            <numerusform>%n Set</numerusform>
            <numerusform>%n Sets</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n items</source>
        <translation>
            <numerusform>%n Item</numerusform>
            <numerusform>%n Items</numerusform>
        </translation>
    </message>
    <message>
        <source>Fandom %1, %2 of %3 pinned</source>
        <translation>Fandom %1, %2 von %3 gepinnt</translation>
    </message>
    <message numerus="yes">
        <source>%n documents could not be read and are not shown (%1)</source>
        <translation>
            <numerusform>%n Dokument konnte nicht gelesen werden und wird nicht angezeigt (%1)</numerusform>
            <numerusform>%n Dokumente konnten nicht gelesen werden und werden nicht angezeigt (%1)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>HelpDialog</name>
    <message>
        <source>Kolvex IPFS is a desktop app that lets you pin the images from your Kolvex digital collectible collection to your own IPFS node, so your assets are stored and served directly from your computer rather than depending solely on Kolvex servers. </source>
        <translation>Kolvex IPFS ist eine Desktop-App, mit der du die Bilder deiner digitalen Kolvex-Sammlung auf deinem eigenen IPFS-Knoten pinnst. So werden deine Assets direkt von deinem Computer gespeichert und ausgeliefert, statt allein von den Kolvex-Servern abzuhängen. </translation>
    </message>
    <message>
        <source>After signing in, the app loads your Kolvex collection, organized by fandom, and works with a local Kubo IPFS daemon to download and pin all the images for all your Kolvex collectibles.</source>
        <translation>Nach der Anmeldung lädt die App deine Kolvex-Sammlung, nach Fandoms geordnet, und lädt mit einem lokalen Kubo-IPFS-Daemon alle Bilder all deiner Kolvex-Sammelobjekte herunter und pinnt sie.</translation>
    </message>
    <message>
        <source>You can pin your entire collection at once with Pin All, or drill into individual sets and items to pin selectively. Pin All can take several minutes.</source>
        <translation>Du kannst mit „Alle pinnen“ deine ganze Sammlung auf einmal pinnen oder einzelne Sets und Items öffnen und gezielt pinnen. „Alle pinnen“ kann einige Minuten dauern.</translation>
    </message>
    <message>
        <source>Each Kolvex collectible has multiple images (typically 2-5) for the front, back, and other bits. These image assets are shared across all copies of an item. For example, print #1, #50, #100 of the same item all point to the same image files. Therefore, together with other collectors running this application, you are helping to create a decentralized storage network for the entire Kolvex community!</source>
        <translation>Jedes Kolvex-Sammelobjekt hat mehrere Bilder (meist 2–5) für Vorderseite, Rückseite und weitere Teile. Diese Bild-Assets teilen sich alle Exemplare eines Items: Druck Nr. 1, Nr. 50 und Nr. 100 desselben Items verweisen auf dieselben Bilddateien. Zusammen mit anderen Sammlern, die diese App nutzen, baust du so ein dezentrales Speichernetz für die ganze Kolvex-Community!</translation>
    </message>
    <message>
        <source>NOTE: When your application is running, your computer is acting as an IPFS node that other people who are running this application may connect to and download images from.</source>
        <translation>HINWEIS: Solange die App läuft, arbeitet dein Computer als IPFS-Knoten, mit dem sich andere Nutzer dieser App verbinden und von dem sie Bilder herunterladen können.</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Got it</source>
        <translation>Verstanden</translation>
    </message>
</context>
<context>
    <name>HeroCard</name>
    <message>
        <source>What&apos;s new in v1.0</source>
        <translation>Neu in v1.0</translation>
    </message>
    <message>
        <source>Keep your
collection alive.</source>
        <translation>Halte deine
Sammlung lebendig.</translation>
    </message>
    <message>
        <source>Kolvex IPFS pins every asset from your digital collectibles to your local IPFS node.</source>
        <translation>Kolvex IPFS pinnt jedes Asset deiner digitalen Sammelobjekte auf deinem lokalen IPFS-Knoten.</translation>
    </message>
</context>
<context>
    <name>HeroStrip</name>
    <message>
        <source>FANDOM</source>
        <translation>FANDOM</translation>
    </message>
    <message>
        <source>ASSETS PINNED</source>
        <translation>GEPINNTE ASSETS</translation>
    </message>
    <message>
        <source>SETS</source>
        <translation>SETS</translation>
    </message>
    <message>
        <source>ITEMS</source>
        <translation>ITEMS</translation>
    </message>
    <message>
        <source>VARIANTS</source>
        <translation>VARIANTEN</translation>
    </message>
</context>
<context>
    <name>ItemRow</name>
    <message>
        <source>Keys: Right expands, Left collapses, P pins.</source>
        <translation>Tasten: Rechts klappt auf, Links klappt zu, P pinnt.</translation>
    </message>
    <message>
        <source>Item %1, %2, %3</source>
        <translation>Item %1, %2, %3</translation>
    </message>
    <message>
        <source>expanded</source>
        <translation>aufgeklappt</translation>
    </message>
    <message>
        <source>collapsed</source>
        <translation>zugeklappt</translation>
    </message>
</context>
<context>
    <name>KolBrandRow</name>
    <message>
        <source>IPFS</source>
        <translation>IPFS</translation>
    </message>
</context>
<context>
    <name>KolButton</name>
    <message>
        <source>Busy</source>
        <translation>Beschäftigt</translation>
    </message>
</context>
<context>
    <name>KolProgressBar</name>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>%1 %</source>
        <translation>%1 %</translation>
    </message>
</context>
<context>
    <name>LoadFailedState</name>
    <message>
        <source>Sign out</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>Couldn&apos;t load your collection</source>
        <translation>Deine Sammlung konnte nicht geladen werden</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>Erneut versuchen</translation>
    </message>
</context>
<context>
    <name>LogDialog</name>
    <message>
        <source>IPFS daemon</source>
        <translation>IPFS-Daemon</translation>
    </message>
    <message>
        <source>(no output)</source>
        <translation>(keine Ausgabe)</translation>
    </message>
    <message>
        <source>Logs</source>
        <translation>Protokolle</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>No output from the daemon in this run.</source>
        <translation>Keine Ausgabe des Daemons in diesem Lauf.</translation>
    </message>
    <message>
        <source>Kolvex IPFS</source>
        <translation>Kolvex IPFS</translation>
    </message>
    <message>
        <source>No log lines yet.</source>
        <translation>Noch keine Protokollzeilen.</translation>
    </message>
    <message>
        <source>The most recent lines of this run, newest last. Sign-in tokens are never logged.</source>
        <translation>Die letzten Zeilen dieses Laufs, die neueste zuletzt. Anmelde-Tokens werden nie protokolliert.</translation>
    </message>
    <message>
        <source>Copied</source>
        <translation>Kopiert</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
</context>
<context>
    <name>LoginScreen</name>
    <message>
        <source>Welcome back.</source>
        <translation>Willkommen zurück.</translation>
    </message>
    <message>
        <source>Sign in to pin your collection to your local IPFS node.</source>
        <translation>Melde dich an, um deine Sammlung auf deinem lokalen IPFS-Knoten zu pinnen.</translation>
    </message>
    <message>
        <source>EMAIL</source>
        <translation>E-MAIL</translation>
    </message>
    <message>
        <source>collector@example.com</source>
        <translation>sammler@example.com</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>PASSWORD</source>
        <translation>PASSWORT</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Show password</source>
        <translation>Passwort anzeigen</translation>
    </message>
    <message>
        <source>Hide password</source>
        <translation>Passwort verbergen</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>or</source>
        <translation>oder</translation>
    </message>
    <message>
        <source>Continue with Google</source>
        <translation>Weiter mit Google</translation>
    </message>
    <message>
        <source>%1 · %2 · </source>
        <translation>%1 · %2 · </translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>Datenschutz</translation>
    </message>
</context>
<context>
    <name>NetworkFetchPage</name>
    <message>
        <source>Network fetch</source>
        <translation>Abruf aus dem Netzwerk</translation>
    </message>
    <message>
        <source>When a picture cannot be downloaded from the CDN, your node can fetch it by its CID from the peers that hold it.</source>
        <translation>Wenn ein Bild nicht vom CDN geladen werden kann, kann dein Knoten es über seine CID von den Peers abrufen, die es haben.</translation>
    </message>
    <message>
        <source>Fetch from peers when the CDN fails</source>
        <translation>Von Peers abrufen, wenn das CDN versagt</translation>
    </message>
    <message>
        <source>Time limit per picture (seconds)</source>
        <translation>Zeitlimit pro Bild (Sekunden)</translation>
    </message>
    <message numerus="yes">
        <source>%n seconds</source>
        <translation>
            <numerusform>%n Sekunde</numerusform>
            <numerusform>%n Sekunden</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>A picture no peer gives within the limit ends as an error you can retry. Default: %n seconds.</source>
        <translation>
            <numerusform>Ein Bild, das kein Peer innerhalb des Limits liefert, endet als Fehler, den du wiederholen kannst. Standard: %n Sekunde.</numerusform>
            <numerusform>Ein Bild, das kein Peer innerhalb des Limits liefert, endet als Fehler, den du wiederholen kannst. Standard: %n Sekunden.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>OfflineBanner</name>
    <message>
        <source>Your sign-in cannot be renewed right now; retrying. Your collection stays on screen, and changes appear once it is renewed.</source>
        <translation>Deine Anmeldung kann gerade nicht erneuert werden; neuer Versuch läuft. Deine Sammlung bleibt sichtbar, Änderungen erscheinen nach der Erneuerung.</translation>
    </message>
    <message>
        <source>The collection is offline. Showing what was loaded; changes appear when the connection returns.</source>
        <translation>Die Sammlung ist offline. Angezeigt wird, was geladen wurde; Änderungen erscheinen, sobald die Verbindung zurück ist.</translation>
    </message>
</context>
<context>
    <name>PeerAddress</name>
    <message>
        <source>Enter the peer&apos;s address.</source>
        <translation>Gib die Adresse des Peers ein.</translation>
    </message>
    <message>
        <source>The address must not contain spaces.</source>
        <translation>Die Adresse darf keine Leerzeichen enthalten.</translation>
    </message>
    <message>
        <source>A peer address starts with “/”, for example /ip4/192.0.2.7/tcp/4001/p2p/12D3KooW…</source>
        <translation>Eine Peer-Adresse beginnt mit „/“, zum Beispiel /ip4/192.0.2.7/tcp/4001/p2p/12D3KooW…</translation>
    </message>
    <message>
        <source>The address has an empty part (“//” or a “/” at the end).</source>
        <translation>Die Adresse hat einen leeren Teil („//“ oder ein „/“ am Ende).</translation>
    </message>
    <message>
        <source>“/%1” needs a value after it.</source>
        <translation>Nach „/%1“ fehlt ein Wert.</translation>
    </message>
    <message>
        <source>“/%1” cannot come at this place in the address.</source>
        <translation>„/%1“ darf an dieser Stelle der Adresse nicht stehen.</translation>
    </message>
    <message>
        <source>“/ip4/%1”: not an IPv4 address.</source>
        <translation>„/ip4/%1“: keine IPv4-Adresse.</translation>
    </message>
    <message>
        <source>“/ip6/%1”: not an IPv6 address.</source>
        <translation>„/ip6/%1“: keine IPv6-Adresse.</translation>
    </message>
    <message>
        <source>“/%1/%2”: not a host name.</source>
        <translation>„/%1/%2“: kein Hostname.</translation>
    </message>
    <message>
        <source>The address must start with the peer&apos;s host: /ip4, /ip6, /dns, /dns4, /dns6 or /dnsaddr.</source>
        <translation>Die Adresse muss mit dem Host des Peers beginnen: /ip4, /ip6, /dns, /dns4, /dns6 oder /dnsaddr.</translation>
    </message>
    <message>
        <source>“/%1/%2”: the port must be between 1 and 65535.</source>
        <translation>„/%1/%2“: Der Port muss zwischen 1 und 65535 liegen.</translation>
    </message>
    <message>
        <source>The address needs a transport before /p2p/: /tcp/&lt;port&gt; or /udp/&lt;port&gt;/quic-v1.</source>
        <translation>Vor /p2p/ fehlt der Transport: /tcp/&lt;Port&gt; oder /udp/&lt;Port&gt;/quic-v1.</translation>
    </message>
    <message>
        <source>The address must end with /p2p/ and the peer ID.</source>
        <translation>Die Adresse muss mit /p2p/ und der Peer-ID enden.</translation>
    </message>
    <message>
        <source>“%1” is not a peer ID.</source>
        <translation>„%1“ ist keine Peer-ID.</translation>
    </message>
    <message>
        <source>Nothing may follow the peer ID.</source>
        <translation>Nach der Peer-ID darf nichts mehr folgen.</translation>
    </message>
    <message>
        <source>“/%1”: unknown protocol.</source>
        <translation>„/%1“: unbekanntes Protokoll.</translation>
    </message>
</context>
<context>
    <name>PeerListModel</name>
    <message>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <source>Not reachable</source>
        <translation>Nicht erreichbar</translation>
    </message>
    <message>
        <source>Connecting…</source>
        <translation>Verbinde…</translation>
    </message>
</context>
<context>
    <name>PeersPage</name>
    <message>
        <source>Peers</source>
        <translation>Peers</translation>
    </message>
    <message>
        <source>Your node stays connected to these peers and fetches from them what the CDN cannot give. Paste an address from Preferences › This device on the other computer.</source>
        <translation>Dein Knoten bleibt mit diesen Peers verbunden und holt von ihnen, was das CDN nicht liefern kann. Füge eine Adresse aus Einstellungen › Dieses Gerät des anderen Computers ein.</translation>
    </message>
    <message>
        <source>Peer address</source>
        <translation>Peer-Adresse</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Add peer</source>
        <translation>Peer hinzufügen</translation>
    </message>
    <message>
        <source>No peers yet.</source>
        <translation>Noch keine Peers.</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Remove peer %1</source>
        <translation>Peer %1 entfernen</translation>
    </message>
    <message>
        <source>/ip4/192.0.2.7/tcp/4001/p2p/12D3KooW…</source>
        <extracomment>An example peer address (a multiaddr); keep it as it is</extracomment>
        <translation>/ip4/192.0.2.7/tcp/4001/p2p/12D3KooW…</translation>
    </message>
</context>
<context>
    <name>PinErrorDialog</name>
    <message>
        <source>Pin error</source>
        <translation>Pin-Fehler</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>No error details recorded.</source>
        <translation>Keine Fehlerdetails aufgezeichnet.</translation>
    </message>
</context>
<context>
    <name>PinIconButton</name>
    <message>
        <source>Pin</source>
        <translation>Pinnen</translation>
    </message>
</context>
<context>
    <name>PinStats</name>
    <message>
        <source>%1% replicated</source>
        <extracomment>The share of the collection&apos;s assets pinned on this computer; %1 is &quot;42.9&quot;</extracomment>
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
    <name>PinningService</name>
    <message>
        <source>The service&apos;s answer is not a pinning service answer: %1</source>
        <translation>Die Antwort des Dienstes ist keine Antwort eines Pinning-Dienstes: %1</translation>
    </message>
    <message>
        <source>Enter the service&apos;s address, such as https://pinning.example/api/v1</source>
        <translation>Gib die Adresse des Dienstes ein, etwa https://pinning.example/api/v1</translation>
    </message>
    <message>
        <source>The address must not carry a query, a fragment or credentials</source>
        <translation>Die Adresse darf keine Abfrage, kein Fragment und keine Zugangsdaten enthalten</translation>
    </message>
    <message>
        <source>The address must start with https:// (plain http is only for this computer)</source>
        <translation>Die Adresse muss mit https:// beginnen (einfaches http nur für diesen Computer)</translation>
    </message>
    <message>
        <source>The address must start with https://</source>
        <translation>Die Adresse muss mit https:// beginnen</translation>
    </message>
    <message>
        <source>The service did not answer in time</source>
        <translation>Der Dienst hat nicht rechtzeitig geantwortet</translation>
    </message>
    <message>
        <source>The service&apos;s answer is too large (over 1 MiB)</source>
        <translation>Die Antwort des Dienstes ist zu groß (über 1 MiB)</translation>
    </message>
    <message>
        <source>Could not connect to the service: %1</source>
        <translation>Keine Verbindung zum Dienst: %1</translation>
    </message>
    <message>
        <source>The service answered %1</source>
        <translation>Der Dienst antwortete %1</translation>
    </message>
    <message>
        <source>The service answered %1: %2</source>
        <translation>Der Dienst antwortete %1: %2</translation>
    </message>
    <message>
        <source>The service refused the access token</source>
        <translation>Der Dienst hat das Zugriffstoken abgelehnt</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
</context>
<context>
    <name>PreferencesWindow</name>
    <message>
        <source>This device</source>
        <translation>Dieses Gerät</translation>
    </message>
    <message>
        <source>Peers</source>
        <translation>Peers</translation>
    </message>
    <message>
        <source>Network fetch</source>
        <translation>Abruf aus dem Netzwerk</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Preferences pages</source>
        <translation>Seiten der Einstellungen</translation>
    </message>
    <message>
        <source>Replication</source>
        <translation>Replikation</translation>
    </message>
</context>
<context>
    <name>ReplicationPage</name>
    <message>
        <source>New access token for %1</source>
        <translation>Neues Zugriffstoken für %1</translation>
    </message>
    <message>
        <source>New access token</source>
        <translation>Neues Zugriffstoken</translation>
    </message>
    <message>
        <source>Update token</source>
        <translation>Token aktualisieren</translation>
    </message>
    <message>
        <source>Update the access token of %1</source>
        <translation>Zugriffstoken von %1 aktualisieren</translation>
    </message>
    <message>
        <source>Replication</source>
        <translation>Replikation</translation>
    </message>
    <message>
        <source>Keep copies of your collection beyond this computer: on a remote pinning service or on an IPFS Cluster you share with other collectors.</source>
        <translation>Bewahre Kopien deiner Sammlung über diesen Computer hinaus auf: bei einem entfernten Pinning-Dienst oder in einem IPFS Cluster, den du mit anderen Sammlern teilst.</translation>
    </message>
    <message>
        <source>Cluster</source>
        <translation>Cluster</translation>
    </message>
    <message>
        <source>Pinning service</source>
        <translation>Pinning-Dienst</translation>
    </message>
    <message>
        <source>Copies on %1</source>
        <translation>Kopien auf %1</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %2 pinned · %n failed</source>
        <translation>
            <numerusform>%1 von %2 gepinnt · %n fehlgeschlagen</numerusform>
            <numerusform>%1 von %2 gepinnt · %n fehlgeschlagen</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 of %2 pinned</source>
        <translation>%1 von %2 gepinnt</translation>
    </message>
    <message>
        <source>Replicate my collection</source>
        <translation>Meine Sammlung replizieren</translation>
    </message>
    <message>
        <source>Replicate my collection to %1</source>
        <translation>Meine Sammlung auf %1 replizieren</translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation>Verbindung testen</translation>
    </message>
    <message>
        <source>Test the connection to %1</source>
        <translation>Verbindung zu %1 testen</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausieren</translation>
    </message>
    <message>
        <source>Resume %1</source>
        <translation>%1 fortsetzen</translation>
    </message>
    <message>
        <source>Pause %1</source>
        <translation>%1 pausieren</translation>
    </message>
    <message>
        <source>Retry failed</source>
        <translation>Fehlgeschlagene wiederholen</translation>
    </message>
    <message>
        <source>Retry the failed copies on %1</source>
        <translation>Fehlgeschlagene Kopien auf %1 wiederholen</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Remove %1</source>
        <translation>%1 entfernen</translation>
    </message>
    <message>
        <source>Add a service</source>
        <translation>Dienst hinzufügen</translation>
    </message>
    <message>
        <source>IPFS Cluster</source>
        <translation>IPFS Cluster</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Name, such as My pinning service</source>
        <translation>Name, etwa Mein Pinning-Dienst</translation>
    </message>
    <message>
        <source>Endpoint</source>
        <translation>Endpunkt</translation>
    </message>
    <message>
        <source>https://pinning.example/api/v1</source>
        <translation>https://pinning.example/api/v1</translation>
    </message>
    <message>
        <source>Access token</source>
        <translation>Zugriffstoken</translation>
    </message>
    <message>
        <source>Cluster user</source>
        <translation>Cluster-Benutzer</translation>
    </message>
    <message>
        <source>Cluster password</source>
        <translation>Cluster-Passwort</translation>
    </message>
    <message>
        <source>Add service</source>
        <translation>Dienst hinzufügen</translation>
    </message>
</context>
<context>
    <name>SetHeaderRow</name>
    <message>
        <source>Keys: Right expands, Left collapses, P pins.</source>
        <translation>Tasten: Rechts klappt auf, Links klappt zu, P pinnt.</translation>
    </message>
    <message numerus="yes">
        <source>%n assets</source>
        <translation>
            <numerusform>%n Asset</numerusform>
            <numerusform>%n Assets</numerusform>
        </translation>
    </message>
    <message>
        <source>Set %1, %2, %3</source>
        <translation>Set %1, %2, %3</translation>
    </message>
    <message>
        <source>expanded</source>
        <translation>aufgeklappt</translation>
    </message>
    <message>
        <source>collapsed</source>
        <translation>zugeklappt</translation>
    </message>
</context>
<context>
    <name>Sidebar</name>
    <message>
        <source>IPFS</source>
        <translation>IPFS</translation>
    </message>
    <message>
        <source>YOUR FANDOMS</source>
        <translation>DEINE FANDOMS</translation>
    </message>
    <message>
        <source>Fandoms</source>
        <translation>Fandoms</translation>
    </message>
    <message>
        <source>Sign out</source>
        <translation>Abmelden</translation>
    </message>
</context>
<context>
    <name>Toolbar</name>
    <message>
        <source>Collection</source>
        <translation>Sammlung</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Pin All</source>
        <translation>Alle pinnen</translation>
    </message>
    <message>
        <source>More actions</source>
        <translation>Weitere Aktionen</translation>
    </message>
    <message>
        <source>Sync</source>
        <translation>Synchronisieren</translation>
    </message>
    <message>
        <source>Reset IPFS</source>
        <translation>IPFS zurücksetzen</translation>
    </message>
    <message>
        <source>Verify pins</source>
        <translation>Pins prüfen</translation>
    </message>
    <message>
        <source>Free space…</source>
        <translation>Speicher freigeben…</translation>
    </message>
    <message>
        <source>Export archive…</source>
        <translation>Archiv exportieren…</translation>
    </message>
    <message>
        <source>Export all fandoms…</source>
        <translation>Alle Fandoms exportieren…</translation>
    </message>
    <message>
        <source>Clear search</source>
        <translation>Suche leeren</translation>
    </message>
    <message>
        <source>Pin new collectibles automatically</source>
        <translation>Neue Sammelobjekte automatisch pinnen</translation>
    </message>
    <message>
        <source>Launch at login</source>
        <translation>Beim Anmelden starten</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Keep running in the tray (no system tray)</source>
        <translation>Im Systemabschnitt weiterlaufen (keiner vorhanden)</translation>
    </message>
    <message>
        <source>Keep running in the tray</source>
        <translation>Im Systemabschnitt weiterlaufen</translation>
    </message>
    <message>
        <source>Reduce motion</source>
        <translation>Bewegung reduzieren</translation>
    </message>
    <message>
        <source>Preferences…</source>
        <translation>Einstellungen…</translation>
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
    <name>UnpinIconButton</name>
    <message>
        <source>Unpin</source>
        <translation>Pin entfernen</translation>
    </message>
</context>
<context>
    <name>VariantRow</name>
    <message>
        <source>Keys: Right expands, Left collapses, P pins.</source>
        <translation>Tasten: Rechts klappt auf, Links klappt zu, P pinnt.</translation>
    </message>
    <message>
        <source>Variant %1, %2, %3</source>
        <translation>Variante %1, %2, %3</translation>
    </message>
    <message>
        <source>expanded</source>
        <translation>aufgeklappt</translation>
    </message>
    <message>
        <source>collapsed</source>
        <translation>zugeklappt</translation>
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
        <extracomment>An item&apos;s subtitle: &quot;3 variants · 12 assets&quot;</extracomment>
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
    <message>
        <source>Pinned from the CDN.</source>
        <translation>Vom CDN gepinnt.</translation>
    </message>
    <message>
        <source>Pinned from IPFS peers by its CID: the CDN&apos;s copy was wrong.</source>
        <translation>Über die CID von IPFS-Peers gepinnt: Die Kopie des CDN war falsch.</translation>
    </message>
    <message>
        <source>Pinned from IPFS peers by its CID: the CDN failed (%1).</source>
        <translation>Über die CID von IPFS-Peers gepinnt: Das CDN hat versagt (%1).</translation>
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
        <source>daemon did not become ready within %1 seconds</source>
        <translation>Der Daemon wurde nicht innerhalb von %1 Sekunden bereit</translation>
    </message>
    <message>
        <source>daemon exited before becoming ready (code %1)</source>
        <translation>Der Daemon wurde beendet, bevor er bereit war (Code %1)</translation>
    </message>
    <message>
        <source>%1 used</source>
        <extracomment>The daemon&apos;s repository size: &quot;12.3 MB used&quot;</extracomment>
        <translation>%1 belegt</translation>
    </message>
    <message>
        <source>The IPFS node was not started: its configuration (%1) lets other computers reach %2 at %3, and whoever reaches it can control the node. Set %2 to a loopback address such as /ip4/127.0.0.1/tcp/5001, then retry.</source>
        <translation>Der IPFS-Knoten wurde nicht gestartet: Seine Konfiguration (%1) macht %2 unter %3 für andere Computer erreichbar, und wer ihn erreicht, kann den Knoten steuern. Setze %2 auf eine Loopback-Adresse wie /ip4/127.0.0.1/tcp/5001 und versuche es erneut.</translation>
    </message>
    <message>
        <source>the daemon already running on %1</source>
        <translation>der bereits laufende Daemon auf %1</translation>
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
    <name>kolvex::PeersController</name>
    <message>
        <source>The IPFS daemon is not running.</source>
        <translation>Der IPFS-Daemon läuft nicht.</translation>
    </message>
    <message>
        <source>This peer is already in the list.</source>
        <translation>Dieser Peer ist bereits in der Liste.</translation>
    </message>
    <message>
        <source>That is this device&apos;s own address: add it on your other computer.</source>
        <translation>Das ist die Adresse dieses Geräts: Füge sie auf deinem anderen Computer hinzu.</translation>
    </message>
    <message>
        <source>The IPFS daemon is not running: start it, then add the peer.</source>
        <translation>Der IPFS-Daemon läuft nicht: Starte ihn und füge dann den Peer hinzu.</translation>
    </message>
    <message>
        <source>This IPFS node cannot connect to peers (it does not support swarm/connect).</source>
        <translation>Dieser IPFS-Knoten kann sich nicht mit Peers verbinden (er unterstützt swarm/connect nicht).</translation>
    </message>
    <message>
        <source>Not reachable: %1</source>
        <translation>Nicht erreichbar: %1</translation>
    </message>
    <message>
        <source>This IPFS node does not keep peers itself: the app connects to them each time the daemon starts.</source>
        <translation>Dieser IPFS-Knoten hält Peers nicht selbst: Die App verbindet sich bei jedem Start des Daemons mit ihnen.</translation>
    </message>
    <message>
        <source>The peers could not be written to the node&apos;s configuration: %1</source>
        <translation>Die Peers konnten nicht in die Konfiguration des Knotens geschrieben werden: %1</translation>
    </message>
    <message>
        <source>This IPFS node does not tell its peer ID (it does not support id).</source>
        <translation>Dieser IPFS-Knoten nennt seine Peer-ID nicht (er unterstützt id nicht).</translation>
    </message>
    <message>
        <source>The node&apos;s identity could not be read: %1</source>
        <translation>Die Identität des Knotens konnte nicht gelesen werden: %1</translation>
    </message>
</context>
<context>
    <name>kolvex::PinRunController</name>
    <message>
        <source>Pin failed: %1</source>
        <extracomment>%1 is the daemon&apos;s or the download&apos;s error text</extracomment>
        <translation>Pinnen fehlgeschlagen: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n assets failed to pin. Last error: %1</source>
        <extracomment>The end of a Pin All run in which several assets failed; %1 is the last one&apos;s error text</extracomment>
        <translation>
            <numerusform>%n Asset konnte nicht gepinnt werden. Letzter Fehler: %1</numerusform>
            <numerusform>%n Assets konnten nicht gepinnt werden. Letzter Fehler: %1</numerusform>
        </translation>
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
    <message numerus="yes">
        <source>Fetching from IPFS peers: %n block(s)</source>
        <extracomment>Pin All: the asset in turn comes from other IPFS nodes because the CDN failed</extracomment>
        <translation>
            <numerusform>Von IPFS-Peers holen: %n Block</numerusform>
            <numerusform>Von IPFS-Peers holen: %n Blöcke</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>kolvex::ReplicationController</name>
    <message>
        <source>queued</source>
        <translation>eingereiht</translation>
    </message>
    <message>
        <source>pinning</source>
        <translation>wird gepinnt</translation>
    </message>
    <message>
        <source>pinned</source>
        <translation>gepinnt</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>fehlgeschlagen</translation>
    </message>
    <message>
        <source>Give the service a name</source>
        <translation>Gib dem Dienst einen Namen</translation>
    </message>
    <message>
        <source>Enter the cluster&apos;s user and password</source>
        <translation>Gib Benutzer und Passwort des Clusters ein</translation>
    </message>
    <message>
        <source>Enter the service&apos;s access token</source>
        <translation>Gib das Zugriffstoken des Dienstes ein</translation>
    </message>
    <message>
        <source>The access token could not be kept in the keychain</source>
        <translation>Das Zugriffstoken konnte nicht im Schlüsselbund gespeichert werden</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Pausiert</translation>
    </message>
    <message>
        <source>Not replicating</source>
        <translation>Repliziert nicht</translation>
    </message>
    <message>
        <source>Starting</source>
        <translation>Startet</translation>
    </message>
    <message>
        <source>%1 refused the access token. Update it in Preferences.</source>
        <translation>%1 hat das Zugriffstoken abgelehnt. Aktualisiere es in den Einstellungen.</translation>
    </message>
    <message>
        <source>On %1: %2/%3</source>
        <translation>Auf %1: %2/%3</translation>
    </message>
    <message>
        <source>This node: pinned</source>
        <translation>Dieser Knoten: gepinnt</translation>
    </message>
    <message>
        <source>This node: not pinned</source>
        <translation>Dieser Knoten: nicht gepinnt</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1: %2 (%3)</source>
        <translation>%1: %2 (%3)</translation>
    </message>
</context>
<context>
    <name>kolvex::ReplicationEngine</name>
    <message numerus="yes">
        <source>Waiting for the service to pin %n assets</source>
        <translation>
            <numerusform>Warte, bis der Dienst %n Asset pinnt</numerusform>
            <numerusform>Warte, bis der Dienst %n Assets pinnt</numerusform>
        </translation>
    </message>
    <message>
        <source>Up to date</source>
        <translation>Aktuell</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>Replication stopped: %1</source>
        <translation>Replikation angehalten: %1</translation>
    </message>
    <message numerus="yes">
        <source>The service is busy; trying again in %n s</source>
        <translation>
            <numerusform>Der Dienst ist ausgelastet; neuer Versuch in %n s</numerusform>
            <numerusform>Der Dienst ist ausgelastet; neuer Versuch in %n s</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 (trying again in %n s)</source>
        <translation>
            <numerusform>%1 (neuer Versuch in %n s)</numerusform>
            <numerusform>%1 (neuer Versuch in %n s)</numerusform>
        </translation>
    </message>
    <message>
        <source>Waiting for the collection</source>
        <translation>Warte auf die Sammlung</translation>
    </message>
    <message>
        <source>Replicating</source>
        <translation>Repliziere</translation>
    </message>
    <message>
        <source>%1 refused the access token. Update it in Preferences.</source>
        <translation>%1 hat das Zugriffstoken abgelehnt. Aktualisiere es in den Einstellungen.</translation>
    </message>
    <message>
        <source>The service could not pin it</source>
        <translation>Der Dienst konnte es nicht pinnen</translation>
    </message>
    <message>
        <source>The service had lost this pin; requested again</source>
        <translation>Der Dienst hatte diesen Pin verloren; erneut angefordert</translation>
    </message>
</context>
</TS>
