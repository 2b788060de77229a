// The page around the saver's module: it hands the module the picture and
// the input, and shows what the module draws. The animation, the seed, the
// pointer rule, the settings' rules and the address's rules are all the
// module's; this file presents pixels, plays the sounds it is told to and
// handles the page's buttons.
(function () {
  "use strict";

  // The options, one bit each, as the module passes them.
  var DESKTOP = 1, TURBO = 2, SOUND = 4;

  var stage = document.getElementById("stage");
  var canvas = document.getElementById("saver");
  var context = canvas.getContext("2d");
  var message = document.getElementById("message");
  var playButton = document.getElementById("play");
  var status = document.getElementById("status");
  var form = document.getElementById("settings");
  var pauseButton = document.getElementById("pause");
  var fullButton = document.getElementById("full-screen");
  var newButton = document.getElementById("new-colony");
  var screenButton = document.getElementById("your-screen");
  var fileInput = document.getElementById("picture-file");
  var sampleButton = document.getElementById("sample-picture");
  var addressNote = document.getElementById("address-note");

  var M = null;              // the module
  var tickPeriod = 40;       // the module's, once it is loaded
  var shown = 0;             // the options the dialog shows and runs take
  var seeded = false;        // the address fixes the run
  var showMode = false;
  var samplePicture = null;  // the page's own desktop picture
  var ownPicture = null;     // the visitor's screen or picture, for this visit
  var addressPicture = null; // picture=, once loaded
  var run = null;
  var frameRequest = 0;
  var lastPointer = null;    // in device pixels of the screen

  // --- what the page shows --------------------------------------------------

  function setState(state) {
    canvas.dataset.state = state;
  }

  function showMessage(text) {
    stopRun();
    message.textContent = text;
    message.hidden = false;
    playButton.hidden = true;
    setState("error");
  }

  function say(text) {
    status.textContent = text;
  }

  // --- the module's strings -------------------------------------------------

  function withString(text, use) {
    var size = M.lengthBytesUTF8(text) + 1;
    var at = M._malloc(size);
    M.stringToUTF8(text, at, size);
    try {
      return use(at);
    } finally {
      M._free(at);
    }
  }

  // --- pictures -------------------------------------------------------------

  // Decoded as the file holds it: no colour management, no premultiplied
  // alpha, so that a picture gives the pixels vermix-render reads from it.
  var exactly = { colorSpaceConversion: "none", premultiplyAlpha: "none" };

  function pictureFromBlob(blob) {
    return createImageBitmap(blob, exactly);
  }

  function sampleFromScript() {
    var text = atob(window.vermixPicture.split(",")[1]);
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return pictureFromBlob(new Blob([bytes], { type: "image/png" }));
  }

  // An address's picture, read as a file (a page opened from disk may read
  // its neighbours only where the browser allows it).
  function pictureFromAddress(address) {
    return new Promise(function (resolve, reject) {
      var request = new XMLHttpRequest();
      var failed = function () {
        reject(new Error("picture '" + address + "' could not be loaded" +
          (location.protocol === "file:" ? " (a page opened from disk may not read other files: serve the folder, or choose the picture below)" : "")));
      };
      try {
        request.open("GET", address);
      } catch (e) {
        failed();
        return;
      }
      request.responseType = "blob";
      request.onload = function () {
        if (request.status !== 200 && request.status !== 0) return failed();
        pictureFromBlob(request.response).then(resolve, function () {
          reject(new Error("picture '" + address + "' is not a picture this browser can read"));
        });
      };
      request.onerror = failed;
      request.send();
    });
  }

  // The picture's pixels at the field's size into the module: as they are
  // when the sizes agree, else scaled to cover the field, centred.
  function handOver(picture, width, height, asIs) {
    if (!picture) return true;
    var target = M._vermix_picture(width, height);
    if (!target) return false;
    var scratch = document.createElement("canvas");
    scratch.width = width;
    scratch.height = height;
    var draw = scratch.getContext("2d", { willReadFrequently: true });
    draw.fillStyle = "#000";
    draw.fillRect(0, 0, width, height);
    if (asIs) {
      draw.drawImage(picture, 0, 0);
    } else {
      var scale = Math.max(width / picture.width, height / picture.height);
      var w = picture.width * scale, h = picture.height * scale;
      draw.imageSmoothingQuality = "high";
      draw.drawImage(picture, (width - w) / 2, (height - h) / 2, w, h);
    }
    try {
      M.HEAPU8.set(draw.getImageData(0, 0, width, height).data, target);
    } catch (e) {
      return false;  // a canvas larger than the browser will make
    }
    return true;
  }

  // --- sound ----------------------------------------------------------------

  var audio = {
    context: null,
    buffers: null,     // sound number -> AudioBuffer
    loading: null,
    source: null,
    wanted: 0,         // what the module asked for last
    allowed: false,    // after a click or a key (browsers allow sound then)
  };

  function loadSounds() {
    if (audio.loading) return audio.loading;
    audio.loading = new Promise(function (resolve, reject) {
      if (window.vermixSounds) return resolve();
      var script = document.createElement("script");
      script.src = "sounds.js";
      script.onload = resolve;
      script.onerror = function () { reject(new Error("the sounds could not be loaded")); };
      document.head.appendChild(script);
    }).then(function () {
      var decoded = {};
      return Promise.all(Object.keys(window.vermixSounds).map(function (number) {
        var text = atob(window.vermixSounds[number]);
        var bytes = new Uint8Array(text.length);
        for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
        return audioContext().decodeAudioData(bytes.buffer).then(function (buffer) {
          decoded[number] = buffer;
        });
      })).then(function () {
        audio.buffers = decoded;
        startWantedSound();
      });
    }).catch(function (error) {
      say(error.message);
    });
    return audio.loading;
  }

  function stopSound() {
    if (audio.source) {
      audio.source.stop();
      audio.source.disconnect();
      audio.source = null;
    }
    canvas.dataset.playing = "0";
  }

  // Only while a run goes on in sight.
  function startWantedSound() {
    stopSound();
    if (!audio.allowed || !audio.buffers || !audio.wanted || document.hidden) return;
    if (!run || run.paused || run.finished) return;
    var buffer = audio.buffers[audio.wanted];
    if (!buffer) return;
    var context = audioContext();
    audio.source = context.createBufferSource();
    audio.source.buffer = buffer;
    audio.source.loop = true;
    audio.source.connect(context.destination);
    audio.source.start();
    canvas.dataset.playing = String(audio.wanted);
  }

  // The module's word: loop this sound from now on (0: none).
  function playSound(number) {
    audio.wanted = number;
    if (number && run) run.sounds.push(number);
    canvas.dataset.sounds = run ? run.sounds.join(" ") : "";
    applySound();
  }

  function applySound() {
    if (!audio.wanted) return stopSound();
    if (!audio.allowed || !audioContext()) return;
    if (!audio.buffers) return loadSounds();
    startWantedSound();
  }

  // Web Audio, made when a sound is first wanted; null without it.
  function audioContext() {
    var AudioContext = window.AudioContext || window.webkitAudioContext;
    if (!audio.context && AudioContext) audio.context = new AudioContext();
    if (audio.context && audio.context.state === "suspended") audio.context.resume();
    return audio.context;
  }

  // Sound may start once the visitor has clicked or typed (browsers allow
  // it then); the sounds are fetched only then, and only when a run asks
  // for one.
  function allowSound() {
    if (audio.allowed) return;
    audio.allowed = true;
    applySound();
  }

  // --- runs -----------------------------------------------------------------

  function stopRun() {
    if (frameRequest) cancelAnimationFrame(frameRequest);
    frameRequest = 0;
    if (run && M) M._vermix_stop();
    run = null;
    playSound(0);
  }

  // The canvas's view of the module's image; made again when the module's
  // memory has grown (the old view is then empty).
  function imageData() {
    if (!run.image || run.image.data.byteLength === 0) {
      var bytes = new Uint8ClampedArray(M.HEAPU8.buffer, M._vermix_image(), run.width * run.height * 4);
      run.image = new ImageData(bytes, run.width, run.height);
    }
    return run.image;
  }

  // Only the areas the tick changed go to the canvas.
  function presentChanges() {
    var at = M._vermix_changes() >> 2;
    var count = M.HEAP32[at];
    var image = imageData();
    for (var i = 0; i < count; i++) {
      var r = at + 1 + i * 4;
      context.putImageData(image, 0, 0, M.HEAP32[r], M.HEAP32[r + 1], M.HEAP32[r + 2], M.HEAP32[r + 3]);
    }
  }

  function tick() {
    var sound = M._vermix_tick();
    presentChanges();
    run.ticks += 1;
    canvas.dataset.ticks = String(run.ticks);
    if (sound) playSound(sound);
    if (run.limit >= 0 && run.ticks >= run.limit) finish();
  }

  function finish() {
    run.finished = true;
    setState("stopped");
    pauseButton.disabled = true;
    playSound(0);
    say("Stopped after " + run.ticks + " ticks.");
  }

  // Ticks are paced by the clock at the saver's period, not by the
  // display's frame rate; a tick that could not be run in time is dropped,
  // as a timer's is. A hidden page gets no frames, so it does nothing.
  function onFrame(now) {
    frameRequest = 0;
    if (!run || run.paused || run.finished || document.hidden) return;
    if (run.due === null) run.due = now + tickPeriod;
    for (var done = 0; now >= run.due && done < 2 && !run.finished; done++) {
      tick();
      run.due += tickPeriod;
    }
    if (now - run.due > tickPeriod) run.due = now + tickPeriod;
    schedule();
  }

  function schedule() {
    if (!frameRequest && run && !run.paused && !run.finished && !document.hidden) {
      frameRequest = requestAnimationFrame(onFrame);
    }
  }

  function setPaused(paused) {
    if (!run || run.finished) return;
    run.paused = paused;
    run.due = null;
    playButton.hidden = !paused || run.kind === "full";
    pauseButton.textContent = paused ? "Play" : "Pause";
    pauseButton.setAttribute("aria-pressed", paused ? "true" : "false");
    setState(paused ? "paused" : "running");
    if (paused) {
      stopSound();
    } else {
      startWantedSound();
      schedule();
    }
  }

  // The size of the page's box for the saver, in device pixels.
  function boxSize(kind) {
    var ratio = window.devicePixelRatio || 1;
    if (kind === "page") {
      var width = stage.clientWidth;
      return [Math.round(width * ratio), Math.round(width * 3 / 4 * ratio)];
    }
    return [Math.round(window.innerWidth * ratio), Math.round(window.innerHeight * ratio)];
  }

  // The picture a run starts from, or null for black.
  function pictureFor(kind, options) {
    if (!(options & DESKTOP)) return Promise.resolve(null);
    var address = kind === "full" ? "" : M.UTF8ToString(M._vermix_address_picture());
    if (!address) return Promise.resolve(ownPicture || samplePicture);
    if (addressPicture) return Promise.resolve(addressPicture);
    return pictureFromAddress(address).then(function (picture) {
      addressPicture = picture;
      return picture;
    });
  }

  var starting = 0;

  // Starts a run: "page" in the page's box (or the whole window in show
  // mode), "full" over the whole screen with a colony of its own.
  function startRun(kind) {
    stopRun();
    var attempt = ++starting;
    var options = shown;
    setState("starting");
    return pictureFor(kind, options).then(function (picture) {
      if (attempt !== starting) return;
      var box = boxSize(showMode ? "window" : kind);
      var error = M.UTF8ToString(M._vermix_plan_field(options, picture ? picture.width : 0,
        picture ? picture.height : 0, box[0], box[1], kind === "full" ? 1 : 0));
      if (error) return showMessage(error);
      var width = M._vermix_plan_width(), height = M._vermix_plan_height();
      var ownSeed = kind === "full" || !seeded;
      if (!handOver(picture, width, height, M._vermix_plan_picture_as_is() === 1)) {
        return showMessage("not enough memory for a field of " + width + "x" + height);
      }
      var sound = M._vermix_start(width, height, options, ownSeed ? 0 : 1, ownSeed ? 0 : M._vermix_address_seed());
      if (sound < 0) return showMessage("not enough memory for a field of " + width + "x" + height);
      message.hidden = true;
      canvas.width = width;
      canvas.height = height;
      // One canvas pixel per screen pixel; the height follows.
      canvas.style.width = width / (window.devicePixelRatio || 1) + "px";
      run = {
        kind: kind, width: width, height: height, image: null, ticks: 0, due: null, paused: false,
        finished: false, limit: kind === "full" ? -1 : M._vermix_address_ticks(), sounds: [],
      };
      // The saver's first paint: the whole background once.
      context.putImageData(imageData(), 0, 0);
      canvas.dataset.ticks = "0";
      canvas.dataset.field = width + "x" + height;
      canvas.dataset.kind = kind;
      pauseButton.disabled = false;
      playSound(sound);
      if (run.limit === 0) return finish();
      var still = kind === "page" && !showMode && window.matchMedia &&
        window.matchMedia("(prefers-reduced-motion: reduce)").matches;
      setPaused(!!still);
      say(still ? "Still, as your system asks for less motion: press Play to start." : "");
    }).catch(function (error) {
      if (attempt === starting) showMessage(error.message);
    });
  }

  // --- full screen ----------------------------------------------------------

  function devicePoint(event) {
    var ratio = window.devicePixelRatio || 1;
    return [Math.round(event.screenX * ratio), Math.round(event.screenY * ratio)];
  }

  var full = null;  // while the saver covers the screen

  function onFullKey(event) {
    event.preventDefault();
    event.stopPropagation();
    endFullScreen();
  }

  function onFullPointerDown(event) {
    event.preventDefault();
    endFullScreen();
  }

  function onFullPointerMove(event) {
    var point = devicePoint(event);
    if (!full.started) {
      // Nowhere known yet (started from the keyboard): here is the start.
      M._vermix_pointer_start(point[0], point[1]);
      full.started = true;
    }
    if (M._vermix_pointer_move(point[0], point[1]) === 1) endFullScreen();
  }

  function onFullScreenChange() {
    if (full && !document.fullscreenElement && full.entered) endFullScreen();
    else if (full && document.fullscreenElement) {
      full.entered = true;
      startRun("full");
    }
  }

  function startFullScreen() {
    if (full) return;
    // Where the pointer is now: the press on the button, or its last move.
    var start = lastPointer;
    full = { entered: false, started: !!start };
    if (start) M._vermix_pointer_start(start[0], start[1]);
    stage.classList.add("covering");
    document.addEventListener("keydown", onFullKey, true);
    document.addEventListener("pointerdown", onFullPointerDown, true);
    document.addEventListener("pointermove", onFullPointerMove, true);
    document.addEventListener("contextmenu", onFullPointerDown, true);
    var request = stage.requestFullscreen ? stage.requestFullscreen({ navigationUI: "hide" }) : null;
    if (!request) {
      // No full screen here (some phones): the whole window will do.
      full.entered = true;
      startRun("full");
      return;
    }
    request.catch(function () {
      if (!full) return;
      full.entered = true;
      startRun("full");
    });
  }

  function endFullScreen() {
    if (!full) return;
    full = null;
    document.removeEventListener("keydown", onFullKey, true);
    document.removeEventListener("pointerdown", onFullPointerDown, true);
    document.removeEventListener("pointermove", onFullPointerMove, true);
    document.removeEventListener("contextmenu", onFullPointerDown, true);
    stage.classList.remove("covering");
    stopRun();
    var leaving = document.fullscreenElement ? document.exitFullscreen() : Promise.resolve();
    // Back on the page with a colony of its own, as the desktop comes
    // back when a saver ends, once the page has its own size again.
    leaving.catch(function () {}).then(function () {
      if (full) return;
      startRun("page");
      fullButton.focus();
    });
  }

  // --- the settings dialog --------------------------------------------------

  function showOptions() {
    form.elements.background.value = shown & DESKTOP ? "desktop" : "black";
    form.elements.speed.value = shown & TURBO ? "turbo" : "normal";
    form.elements.sound.value = shown & SOUND ? "on" : "off";
  }

  function readOptions() {
    return (form.elements.background.value === "desktop" ? DESKTOP : 0) |
      (form.elements.speed.value === "turbo" ? TURBO : 0) |
      (form.elements.sound.value === "on" ? SOUND : 0);
  }

  // A changed choice is kept at once and starts a colony with it, as the
  // next saver would.
  function choose(options) {
    shown = options;
    showOptions();
    if (!M._vermix_save_settings(shown)) {
      say("This browser does not let the page keep your choices: they last until you leave.");
    }
    if (shown & SOUND) allowSound();
    startRun("page");
  }

  function usePicture(picture) {
    ownPicture = picture;
    sampleButton.hidden = false;
    choose(shown | DESKTOP);
  }

  function takeScreen() {
    var media = navigator.mediaDevices;
    media.getDisplayMedia({ video: true, audio: false }).then(function (stream) {
      var video = document.createElement("video");
      video.muted = true;
      video.srcObject = stream;
      var stop = function () {
        stream.getTracks().forEach(function (t) { t.stop(); });
      };
      return video.play().then(function () {
        return new Promise(function (resolve) {
          if (video.requestVideoFrameCallback) video.requestVideoFrameCallback(function () { resolve(); });
          else resolve();
        });
      }).then(function () {
        return createImageBitmap(video);
      }).then(function (picture) {
        stop();
        usePicture(picture);
      }, function (error) {
        stop();
        throw error;
      });
    }).catch(function () {
      say("No screen was shared: the picture stays as it was.");
    });
  }

  function wireControls() {
    form.addEventListener("change", function (event) {
      if (event.target === fileInput) return;
      choose(readOptions());
    });
    form.addEventListener("submit", function (event) { event.preventDefault(); });
    pauseButton.addEventListener("click", function () {
      if (run) setPaused(!run.paused);
    });
    playButton.addEventListener("click", function () { setPaused(false); });
    newButton.addEventListener("click", function () {
      startRun("page");
    });
    fullButton.addEventListener("click", startFullScreen);
    if (navigator.mediaDevices && navigator.mediaDevices.getDisplayMedia) {
      screenButton.hidden = false;
      screenButton.addEventListener("click", takeScreen);
    }
    sampleButton.addEventListener("click", function () {
      ownPicture = null;
      sampleButton.hidden = true;
      choose(shown | DESKTOP);
    });
    fileInput.addEventListener("change", function () {
      var file = fileInput.files[0];
      if (!file) return;
      pictureFromBlob(file).then(usePicture, function () {
        say("'" + file.name + "' is not a picture this browser can read.");
      });
      fileInput.value = "";
    });
    stage.addEventListener("dragover", function (event) {
      event.preventDefault();
      stage.classList.add("dropping");
    });
    stage.addEventListener("dragleave", function () { stage.classList.remove("dropping"); });
    stage.addEventListener("drop", function (event) {
      event.preventDefault();
      stage.classList.remove("dropping");
      var file = event.dataTransfer.files[0];
      if (!file || full) return;
      pictureFromBlob(file).then(usePicture, function () {
        say("'" + file.name + "' is not a picture this browser can read.");
      });
    });
    document.addEventListener("fullscreenchange", onFullScreenChange);
    var notePointer = function (event) {
      if (event.pointerType === "mouse" || event.pointerType === "pen") lastPointer = devicePoint(event);
    };
    document.addEventListener("pointermove", notePointer, { passive: true });
    document.addEventListener("pointerdown", notePointer, { passive: true });
    document.addEventListener("pointerdown", allowSound, true);
    document.addEventListener("keydown", allowSound, true);
    document.addEventListener("visibilitychange", function () {
      if (document.hidden) {
        if (frameRequest) cancelAnimationFrame(frameRequest);
        frameRequest = 0;
        stopSound();
      } else if (run && !run.paused && !run.finished) {
        // Missed ticks are not made up: the run goes on from now.
        run.due = null;
        startWantedSound();
        schedule();
      }
    });
    var resizing = 0;
    window.addEventListener("resize", function () {
      clearTimeout(resizing);
      resizing = setTimeout(function () {
        // A live run follows the box; one the address sizes keeps its field.
        if (!run || run.kind !== "page" || seeded || M._vermix_address_sized() === 1) return;
        var box = boxSize(showMode ? "window" : "page");
        if (box[0] !== run.width || box[1] !== run.height) startRun("page");
      }, 250);
    });
  }

  // --- start ----------------------------------------------------------------

  function start(module) {
    M = module;
    tickPeriod = M._vermix_tick_period();
    var error = withString(location.search, function (at) {
      return M.UTF8ToString(M._vermix_read_address(at));
    });
    showMode = M._vermix_address_show() === 1;
    document.documentElement.classList.toggle("show", showMode);
    if (error) return showMessage(error);
    seeded = M._vermix_address_seeded() === 1;
    shown = M._vermix_run_settings(M._vermix_load_settings());
    showOptions();
    if (seeded) {
      document.getElementById("options").disabled = true;
      addressNote.hidden = false;
      newButton.textContent = "Run again";
    }
    wireControls();
    if (showMode && shown & SOUND) {
      // No one clicks a page shown as a saver: it sounds where its host
      // lets pages play sound unasked.
      var context = audioContext();
      audio.allowed = !!context && context.state === "running";
    }
    return sampleFromScript().then(function (picture) {
      samplePicture = picture;
      return startRun("page");
    });
  }

  if (typeof WebAssembly !== "object" || typeof createVermixModule !== "function") {
    showMessage("This browser cannot run the saver: it needs WebAssembly.");
    return;
  }
  createVermixModule().then(start).catch(function (error) {
    showMessage("The saver could not start: " + (error && error.message ? error.message : error));
  });
})();
