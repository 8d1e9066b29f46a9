.pragma library

// Runs a button's action, which may take a while, and calls done() once it has ended: at once for a
// plain answer or a throw (the throw goes on to the caller), when it settles for a promise or a
// controller's task (whose then() takes the one function, so done() goes to then() and catch()
// apart).
function run(action, done) {
    let result
    try {
        result = action()
    } catch (e) {
        done()
        throw e
    }
    if (result && typeof result.then === "function") {
        result.then(done)
        if (typeof result.catch === "function")
            result.catch(done)
    } else {
        done()
    }
}
