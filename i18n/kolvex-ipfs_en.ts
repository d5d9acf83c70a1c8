<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name>AppWindow</name>
    <message>
        <source>Kolvex IPFS</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AssetRow</name>
    <message>
        <source>Asset %1, %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy CID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open in gateway</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keys: Delete unpins, P pins, Ctrl+C copies the CID, O opens it in the gateway, Enter shows a failed pin&apos;s error.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>copied!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: show the error</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AssetThumbnail</name>
    <message>
        <source>Open in gateway</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CollectionTree</name>
    <message>
        <source>Collection tree</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConfirmDialog</name>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CopyRow</name>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DaemonErrorBanner</name>
    <message>
        <source>IPFS daemon couldn&apos;t start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port %1 is already in use by another process. Pin All is disabled until the daemon is reachable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pin All is disabled until the daemon is reachable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Process</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View logs →</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DaemonPanel</name>
    <message>
        <source>STARTING</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>READY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IDLE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Starting daemon…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Daemon ready</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Daemon unreachable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Daemon idle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spawning Kubo subprocess and binding ports…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 · Kubo v%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not bind to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click Start to launch the IPFS daemon.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Starting…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restart</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start daemon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPFS DAEMON</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Peers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n peers</source>
        <translation>
            <numerusform>%n peer</numerusform>
            <numerusform>%n peers</numerusform>
        </translation>
    </message>
    <message>
        <source>Opens Preferences › Peers</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DashboardScreen</name>
    <message>
        <source>Export the archive of every fandom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export the archive of %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DevicePage</name>
    <message>
        <source>This device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To replicate your collection to another computer, add one of these addresses in Preferences › Peers on that computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Peer ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy peer ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Addresses</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy address %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DiskFull</name>
    <message>
        <source>The disk is full: cannot write the archive to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The disk is full: cannot save the pin state in %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EmptyState</name>
    <message>
        <source>Sign out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your collection is empty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Once you own some kolvex, they&apos;ll show up here for you to pin to your local IPFS daemon. Time to start collecting!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browse Kolvex</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh collection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Permanent storage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pin your assets locally so they stay readable even if a gateway disappears.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync across devices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect more peers in Preferences to replicate your collection automatically.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Earn rewards</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hosting other collectors&apos; assets earns Kolvex Coins. Opt in from Settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Signed in as </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Switch account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Preferences</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ErrorBanner</name>
    <message numerus="yes">
        <source>%n assets failed to pin</source>
        <translation>
            <numerusform>%n asset failed to pin</numerusform>
            <numerusform>%n assets failed to pin</numerusform>
        </translation>
    </message>
    <message>
        <source>There was an error pinning one or more assets. Try restarting the IPFS Daemon and trying again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FandomCard</name>
    <message>
        <source>%1 · %2</source>
        <extracomment>A fandom card&apos;s counts: &quot;3 sets · 12 items&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n sets</source>
        <translation>
            <numerusform>%n set</numerusform>
            <numerusform>%n sets</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n items</source>
        <translation>
            <numerusform>%n item</numerusform>
            <numerusform>%n items</numerusform>
        </translation>
    </message>
    <message>
        <source>Fandom %1, %2 of %3 pinned</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n documents could not be read and are not shown (%1)</source>
        <translation>
            <numerusform>%n document could not be read and is not shown (%1)</numerusform>
            <numerusform>%n documents could not be read and are not shown (%1)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>HelpDialog</name>
    <message>
        <source>Kolvex IPFS is a desktop app that lets you pin the images from your Kolvex digital collectible collection to your own IPFS node, so your assets are stored and served directly from your computer rather than depending solely on Kolvex servers. </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>After signing in, the app loads your Kolvex collection, organized by fandom, and works with a local Kubo IPFS daemon to download and pin all the images for all your Kolvex collectibles.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You can pin your entire collection at once with Pin All, or drill into individual sets and items to pin selectively. Pin All can take several minutes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each Kolvex collectible has multiple images (typically 2-5) for the front, back, and other bits. These image assets are shared across all copies of an item. For example, print #1, #50, #100 of the same item all point to the same image files. Therefore, together with other collectors running this application, you are helping to create a decentralized storage network for the entire Kolvex community!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NOTE: When your application is running, your computer is acting as an IPFS node that other people who are running this application may connect to and download images from.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Got it</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HeroCard</name>
    <message>
        <source>What&apos;s new in v1.0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep your
collection alive.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kolvex IPFS pins every asset from your digital collectibles to your local IPFS node.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HeroStrip</name>
    <message>
        <source>FANDOM</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ASSETS PINNED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SETS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ITEMS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VARIANTS</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ItemRow</name>
    <message>
        <source>Item %1, %2, %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>expanded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>collapsed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keys: Right expands, Left collapses, P pins.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KolBrandRow</name>
    <message>
        <source>IPFS</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KolButton</name>
    <message>
        <source>Busy</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KolProgressBar</name>
    <message>
        <source>Progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 %</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LoadFailedState</name>
    <message>
        <source>Sign out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Couldn&apos;t load your collection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try again</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LogDialog</name>
    <message>
        <source>IPFS daemon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(no output)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No output from the daemon in this run.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kolvex IPFS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No log lines yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The most recent lines of this run, newest last. Sign-in tokens are never logged.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copied</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LoginScreen</name>
    <message>
        <source>Welcome back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign in to pin your collection to your local IPFS node.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EMAIL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>collector@example.com</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PASSWORD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>or</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Continue with Google</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 · %2 · </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NetworkFetchPage</name>
    <message>
        <source>Network fetch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>When a picture cannot be downloaded from the CDN, your node can fetch it by its CID from the peers that hold it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fetch from peers when the CDN fails</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time limit per picture (seconds)</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n seconds</source>
        <translation>
            <numerusform>%n second</numerusform>
            <numerusform>%n seconds</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>A picture no peer gives within the limit ends as an error you can retry. Default: %n seconds.</source>
        <translation>
            <numerusform>A picture no peer gives within the limit ends as an error you can retry. Default: %n second.</numerusform>
            <numerusform>A picture no peer gives within the limit ends as an error you can retry. Default: %n seconds.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>OfflineBanner</name>
    <message>
        <source>Your sign-in cannot be renewed right now; retrying. Your collection stays on screen, and changes appear once it is renewed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The collection is offline. Showing what was loaded; changes appear when the connection returns.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PeerAddress</name>
    <message>
        <source>Enter the peer&apos;s address.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The address must not contain spaces.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A peer address starts with “/”, for example /ip4/192.0.2.7/tcp/4001/p2p/12D3KooW…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The address has an empty part (“//” or a “/” at the end).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“/%1” needs a value after it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“/%1” cannot come at this place in the address.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“/ip4/%1”: not an IPv4 address.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“/ip6/%1”: not an IPv6 address.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“/%1/%2”: not a host name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The address must start with the peer&apos;s host: /ip4, /ip6, /dns, /dns4, /dns6 or /dnsaddr.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“/%1/%2”: the port must be between 1 and 65535.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The address needs a transport before /p2p/: /tcp/&lt;port&gt; or /udp/&lt;port&gt;/quic-v1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The address must end with /p2p/ and the peer ID.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“%1” is not a peer ID.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing may follow the peer ID.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“/%1”: unknown protocol.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PeerListModel</name>
    <message>
        <source>Connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not reachable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PeersPage</name>
    <message>
        <source>Peers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your node stays connected to these peers and fetches from them what the CDN cannot give. Paste an address from Preferences › This device on the other computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Peer address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add peer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No peers yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove peer %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>/ip4/192.0.2.7/tcp/4001/p2p/12D3KooW…</source>
        <extracomment>An example peer address (a multiaddr); keep it as it is</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PinErrorDialog</name>
    <message>
        <source>Pin error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No error details recorded.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PinIconButton</name>
    <message>
        <source>Pin</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PinStats</name>
    <message>
        <source>%1% replicated</source>
        <extracomment>The share of the collection&apos;s assets pinned on this computer; %1 is &quot;42.9&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PinStatus</name>
    <message>
        <source>Errors</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pinned</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pinning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Partial</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Queued</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pinned</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pinning…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>queued</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PinningService</name>
    <message>
        <source>The service&apos;s answer is not a pinning service answer: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter the service&apos;s address, such as https://pinning.example/api/v1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The address must not carry a query, a fragment or credentials</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The address must start with https:// (plain http is only for this computer)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The address must start with https://</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The service did not answer in time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The service&apos;s answer is too large (over 1 MiB)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not connect to the service: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The service answered %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The service answered %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The service refused the access token</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PreferencesWindow</name>
    <message>
        <source>This device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Peers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Network fetch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preferences pages</source>
        <translation></translation>
    </message>
    <message>
        <source>Replication</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReplicationPage</name>
    <message>
        <source>New access token for %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New access token</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update token</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update the access token of %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replication</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep copies of your collection beyond this computer: on a remote pinning service or on an IPFS Cluster you share with other collectors.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cluster</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pinning service</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copies on %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%1 of %2 pinned · %n failed</source>
        <translation>
            <numerusform>%1 of %2 pinned · %n failed</numerusform>
            <numerusform>%1 of %2 pinned · %n failed</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 of %2 pinned</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replicate my collection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replicate my collection to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test the connection to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resume</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resume %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry the failed copies on %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add a service</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPFS Cluster</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name, such as My pinning service</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Endpoint</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>https://pinning.example/api/v1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Access token</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cluster user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cluster password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add service</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SetHeaderRow</name>
    <message numerus="yes">
        <source>%n assets</source>
        <translation>
            <numerusform>%n asset</numerusform>
            <numerusform>%n assets</numerusform>
        </translation>
    </message>
    <message>
        <source>Set %1, %2, %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>expanded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>collapsed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keys: Right expands, Left collapses, P pins.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Sidebar</name>
    <message>
        <source>IPFS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>YOUR FANDOMS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fandoms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign out</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Toolbar</name>
    <message>
        <source>Collection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pin All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More actions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset IPFS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verify pins</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Free space…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export archive…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export all fandoms…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Launch at login</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep running in the tray (no system tray)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep running in the tray</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reduce motion</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preferences…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pin new collectibles automatically</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPFS daemon unreachable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPFS daemon idle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pinning %1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pinning…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UnpinIconButton</name>
    <message>
        <source>Unpin</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VariantRow</name>
    <message>
        <source>Variant %1, %2, %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>expanded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>collapsed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keys: Right expands, Left collapses, P pins.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kolvex::ArchiveController</name>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel (%1/%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Free space?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove blocks no pinned asset needs? Pinned assets are kept.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Free space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Freeing space…</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Free space cancelled.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Free space failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verifying %1/%2…</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verify failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export failed: cannot create the folder %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export failed: cannot write to %1 (%2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exporting %1/%2…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the IPFS node stopped answering</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot write the manifest (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n archives</source>
        <translation>
            <numerusform>%1 of %n archive</numerusform>
            <numerusform>%1 of %n archives</numerusform>
        </translation>
    </message>
    <message>
        <source>Export cancelled; %1 are in the folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export stopped: %1; %2 are in the folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exported %1; %2 failed: %3</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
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
        <extracomment>An item&apos;s subtitle: &quot;3 variants · 12 assets&quot;</extracomment>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pinned from the CDN.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pinned from IPFS peers by its CID: the CDN&apos;s copy was wrong.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pinned from IPFS peers by its CID: the CDN failed (%1).</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kolvex::DashboardController</name>
    <message>
        <source>Reset IPFS?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This clears the local database that tracks which images have been pinned. Your IPFS node will not be affected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kolvex::DesktopIntegration</name>
    <message>
        <source>No system tray is available on this desktop.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kolvex::KuboService</name>
    <message>
        <source>%1 used</source>
        <extracomment>The daemon&apos;s repository size: &quot;12.3 MB used&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The IPFS node was not started: its configuration (%1) lets other computers reach %2 at %3, and whoever reaches it can control the node. Set %2 to a loopback address such as /ip4/127.0.0.1/tcp/5001, then retry.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the daemon already running on %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>daemon did not become ready within %1 seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>daemon exited before becoming ready (code %1)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kolvex::LoginController</name>
    <message>
        <source>Please enter a valid email address.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password must be at least 6 characters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign in failed. Please try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google sign-in failed. Please try again.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kolvex::PeersController</name>
    <message>
        <source>The IPFS daemon is not running.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This peer is already in the list.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>That is this device&apos;s own address: add it on your other computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The IPFS daemon is not running: start it, then add the peer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This IPFS node cannot connect to peers (it does not support swarm/connect).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not reachable: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This IPFS node does not keep peers itself: the app connects to them each time the daemon starts.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The peers could not be written to the node&apos;s configuration: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This IPFS node does not tell its peer ID (it does not support id).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The node&apos;s identity could not be read: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kolvex::PinRunController</name>
    <message>
        <source>Pin failed: %1</source>
        <extracomment>%1 is the daemon&apos;s or the download&apos;s error text</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No error details recorded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel (%1/%2)</source>
        <extracomment>The cancel button of a running Pin All: done/total</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pinning %1/%2…</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pin All Images?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yes, Pin All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pinning cancelled.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pinning…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pinned successfully.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unpinning…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unpinned.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unpin failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Would you like to pin all %L1 images associated with your collectibles? This could take several minutes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Fetching from IPFS peers: %n block(s)</source>
        <extracomment>Pin All: the asset in turn comes from other IPFS nodes because the CDN failed</extracomment>
        <translation>
            <numerusform>Fetching from IPFS peers: %n block</numerusform>
            <numerusform>Fetching from IPFS peers: %n blocks</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n assets failed to pin. Last error: %1</source>
        <extracomment>The end of a Pin All run in which several assets failed; %1 is the last one&apos;s error text</extracomment>
        <translation>
            <numerusform>%n asset failed to pin. Last error: %1</numerusform>
            <numerusform>%n assets failed to pin. Last error: %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>kolvex::ReplicationController</name>
    <message>
        <source>queued</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pinning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pinned</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Give the service a name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter the cluster&apos;s user and password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter the service&apos;s access token</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The access token could not be kept in the keychain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not replicating</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Starting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 refused the access token. Update it in Preferences.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On %1: %2/%3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This node: pinned</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This node: not pinned</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2 (%3)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kolvex::ReplicationEngine</name>
    <message numerus="yes">
        <source>Waiting for the service to pin %n assets</source>
        <translation>
            <numerusform>Waiting for the service to pin %n asset</numerusform>
            <numerusform>Waiting for the service to pin %n assets</numerusform>
        </translation>
    </message>
    <message>
        <source>Up to date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replication stopped: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>The service is busy; trying again in %n s</source>
        <translation>
            <numerusform>The service is busy; trying again in %n s</numerusform>
            <numerusform>The service is busy; trying again in %n s</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 (trying again in %n s)</source>
        <translation>
            <numerusform>%1 (trying again in %n s)</numerusform>
            <numerusform>%1 (trying again in %n s)</numerusform>
        </translation>
    </message>
    <message>
        <source>Waiting for the collection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replicating</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 refused the access token. Update it in Preferences.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The service could not pin it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The service had lost this pin; requested again</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
