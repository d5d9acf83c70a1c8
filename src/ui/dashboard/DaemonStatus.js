.pragma library

// The daemon status as a name, from the service's enum value (0 idle, 1 starting, 2 ready,
// 3 error) or from a name already.
function name(status) {
    if (typeof status === "string")
        return status;
    switch (status) {
    case 1: return "starting";
    case 2: return "ready";
    case 3: return "error";
    default: return "idle";
    }
}

// "—" when the service has no exit code, else the code in decimal.
function exitCodeText(code) {
    if (code === undefined || code === null || code === "")
        return "—";
    const n = Number(code);
    return isNaN(n) ? "—" : String(Math.trunc(n));
}
