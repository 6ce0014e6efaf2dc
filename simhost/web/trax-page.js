// The page: pointer events become session lines ("move", "down", "drag",
// "up" with the keys held), which the host compiled to WebAssembly plays
// through the plug-in exactly as simhost plays a session file. Its answers
// say which art changed, and only those elements are drawn again.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const drawing = $('drawing');
  const picture = $('picture');  // holds the <svg>
  // Over the picture, it takes the pointer and shows the cursor, so that
  // neither a cursor change nor the browser's hit testing reaches every art's element.
  const surface = $('surface');
  const status = $('status');
  const log = $('log');
  const SVG_NS = 'http://www.w3.org/2000/svg';

  let wasm = null;            // the compiled program
  let svg = null;             // the drawing's <svg>
  let height = 0;             // of the artboard, in document units
  let layerGroups = [];       // one <g> per layer, bottom first
  let artElements = new Map();  // art id -> its <g data-art>
  const places = new Map();   // art id -> {layer, below}: where its element belongs in the picture
  let lifted = null;          // an <svg> over the picture for the art a press changes
  let layers = [];
  let currentLayer = -1;
  let press = null;           // the pointer of the press in progress
  let lastPointer = null;     // {x, y} of the last event, in document units
  let cursorId = null;
  const cursorStyles = new Map();  // cursor id -> CSS value
  const pendingBoxes = [];
  const timings = [];         // milliseconds of each call into the program

  // --- Calls into the program ---

  // Each argument is a whole number, or a string that goes as two: its UTF-8
  // bytes and their count (so that every byte, a NUL too, reaches the program).
  // The answer is the program's text.
  function call(name, ...args) {
    const started = performance.now();
    const held = [];
    try {
      // Sessions can be large: strings go through the heap, not the stack.
      const values = args.flatMap((arg) => {
        if (typeof arg !== 'string') return [arg];
        const bytes = wasm.lengthBytesUTF8(arg);
        const at = wasm._malloc(bytes + 1);
        if (!at) throw new Error(`no memory for ${bytes} bytes`);
        held.push(at);
        wasm.stringToUTF8(arg, at, bytes + 1);
        return [at, bytes];
      });
      const answer = wasm.ccall(name, 'number', values.map(() => 'number'), values);
      return wasm.UTF8ToString(answer);
    } finally {
      held.forEach((at) => wasm._free(at));
      timings.push(performance.now() - started);
      if (timings.length > 10000) timings.splice(0, 5000);
    }
  }

  function showError(message) {
    appendLog(message + '\n');
    status.textContent = message;
  }

  // Plays session lines; null when the call threw. A line refused or a call
  // that threw ends the press in progress, and the error shows in the status line.
  function play(lines) {
    let update = null;
    let message;
    try {
      update = JSON.parse(call('trax_play', lines));
      applyUpdate(update);  // which logs the error of a line refused
      if (update.ok) return update;
      message = update.error || 'The line was refused.';
    } catch (error) {
      message = `The program failed on "${lines.split('\n').pop()}": ${error.message}`;
      appendLog(message + '\n');
    }
    endPress(true);
    status.textContent = message;  // over what the press's end showed
    return null;
  }

  // --- The drawing ---

  function withoutDeclaration(markup) {
    return markup.replace(/^<\?xml[^>]*>\s*/, '');
  }

  function artMarkup(art) {
    return `<g data-art="${art.id}">${art.svg}</g>`;
  }

  // Opens `text` as the drawing; null when the program's call threw, which
  // leaves no drawing (Start again or another session brings one back).
  function openSession(text) {
    try {
      return showScene(JSON.parse(call('trax_open', text)), text);
    } catch (error) {
      picture.replaceChildren();
      svg = null;
      press = null;
      showError(`The session could not be opened: ${error.message}`);
      return null;
    }
  }

  function showScene(scene, text) {
    if (!scene.frame) {
      status.textContent = `The plug-in could not be loaded: ${scene.error}`;
      return scene;
    }
    height = scene.height;
    // The frame is the picture without art; each layer's art goes in a group of its own.
    const frame = withoutDeclaration(scene.frame).replace(/<\/svg>\s*$/, '');
    const byLayer = scene.update.layers.map(() => []);
    for (const art of scene.arts) byLayer[art.layer].push(artMarkup(art));
    const groups = byLayer.map((arts, i) => `<g class="layer" data-layer="${i}">${arts.join('')}</g>`).join('');
    picture.innerHTML = `${frame}${groups}</svg>`;
    svg = picture.querySelector('svg');
    svg.removeAttribute('width');
    svg.removeAttribute('height');
    svg.setAttribute('aria-hidden', 'true');
    layerGroups = [...svg.querySelectorAll(':scope > g.layer')];
    lifted = document.createElementNS(SVG_NS, 'svg');
    lifted.setAttribute('viewBox', svg.getAttribute('viewBox'));
    lifted.setAttribute('class', 'lifted');
    lifted.setAttribute('aria-hidden', 'true');
    picture.append(lifted);
    artElements = new Map();
    places.clear();
    for (const element of svg.querySelectorAll('g[data-art]')) artElements.set(Number(element.dataset.art), element);
    for (const art of scene.arts) places.set(art.id, { layer: art.layer, below: art.below });
    cursorId = null;
    press = null;
    applyUpdate(scene.update);
    const angle = [...text.matchAll(/^\s*pref\s+constrain\/angle\s+(\S+)/gm)].pop();
    $('constrain').value = angle && angle[1] !== 'none' ? angle[1] : '';
    $('fault').value = '';
    if (scene.ok) status.textContent = 'Ready: press and drag on the drawing.';
    return scene;
  }

  function placeArt(art) {
    let element = artElements.get(art.id);
    if (art.removed) {
      if (element) element.remove();
      artElements.delete(art.id);
      places.delete(art.id);
      return;
    }
    if (!element) {
      element = document.createElementNS(SVG_NS, 'g');
      element.dataset.art = art.id;
      artElements.set(art.id, element);
    }
    element.innerHTML = art.svg;
    places.set(art.id, { layer: art.layer, below: art.below });
    // During a press the art it changes is drawn over the picture, on a layer
    // of its own, so that each step repaints that art alone; the release puts
    // it back in its place.
    if (press) {
      press.lifted.add(art.id);
      if (element.parentNode !== lifted) lifted.append(element);
      return;
    }
    putInPlace(art.id, element);
  }

  // Puts an art's element after the art below it in its layer; false while that one is not in place yet.
  function putInPlace(id, element) {
    const { layer, below } = places.get(id);
    const group = layerGroups[layer];
    if (!below) {
      if (group.firstChild !== element) group.prepend(element);
      return true;
    }
    const belowElement = artElements.get(below);
    if (!belowElement || belowElement.parentNode !== group) return false;
    if (element.previousSibling !== belowElement) belowElement.after(element);
    return true;
  }

  function putBackLifted(ids) {
    let waiting = [...ids].filter((id) => artElements.has(id));
    while (waiting.length > 0) {
      const left = waiting.filter((id) => !putInPlace(id, artElements.get(id)));
      // An art whose neighbour below has gone goes on top of its layer.
      if (left.length === waiting.length) left.forEach((id) => layerGroups[places.get(id).layer].append(artElements.get(id)));
      waiting = left.length === waiting.length ? [] : left;
    }
  }

  function applyUpdate(update) {
    for (const art of update.arts) placeArt(art);
    layers = update.layers;
    layerGroups.forEach((group, i) => { group.style.display = layers[i] && layers[i].visible ? '' : 'none'; });
    if (update.current !== currentLayer) {
      currentLayer = update.current;
      const layer = layers[currentLayer];
      $('layer-name').textContent = layer ? `“${layer.name}”` : '(none)';
    }
    const layer = layers[currentLayer];
    $('lock-layer').checked = Boolean(layer && !layer.editable);
    $('undo').disabled = update.undo === 0;
    $('redo').disabled = update.redo === 0;
    if (update.cursor !== cursorId) setCursor(update.cursor);
    if (update.line && press) {
      press.line = update.line;
      showLine(update.line, press.keys);
    }
    if (update.report) appendLog(update.report);
    if (!update.ok && update.error) {
      appendLog(update.error + '\n');
      status.textContent = update.error;
    }
    for (const box of update.boxes) pendingBoxes.push(box);
    if (!press) showBoxes();
  }

  function appendLog(text) {
    log.textContent = (log.textContent + text).split('\n').slice(-200).join('\n');
  }

  // --- The line being drawn ---

  // Its angle and length; null for a line whose ends lie beyond the numbers (the answer's null).
  function lineMeasures(line) {
    if (![line.x1, line.y1, line.x2, line.y2].every(Number.isFinite)) return null;
    const dx = line.x2 - line.x1;
    const dy = line.y2 - line.y1;
    let angle = Math.atan2(dy, dx) * 180 / Math.PI;
    if (angle <= -180) angle += 360;
    return { angle, length: Math.hypot(dx, dy) };
  }

  function snapping(keys) {
    if (keys.alt) return 'free (Alt)';
    if (keys.shift) {
      const value = $('constrain').value.trim();
      return `constrain angle ${value === '' ? 'none' : value + '°'} + k·45° (Shift)`;
    }
    return '30° + k·60°';
  }

  function showLine(line, keys) {
    const measures = lineMeasures(line);
    if (!measures) {
      status.textContent = 'The line runs beyond the numbers the drawing can hold.';
      return;
    }
    const { angle, length } = measures;
    status.textContent = `Angle ${angle.toFixed(1)}°, length ${length.toFixed(1)}; snapping to ${snapping(keys)}.`;
  }

  // --- Cursors: the module's own, from its resources ---

  function cursorImage(image, scale) {
    const canvas = document.createElement('canvas');
    canvas.width = image.width * scale;
    canvas.height = image.height * scale;
    const context = canvas.getContext('2d');
    const colours = { b: '#000000', w: '#ffffff', i: '#000000' };  // inverted over a light page shows dark
    for (let y = 0; y < image.height; y += 1) {
      for (let x = 0; x < image.width; x += 1) {
        const colour = colours[image.pixels[y * image.width + x]];
        if (!colour) continue;
        context.fillStyle = colour;
        context.fillRect(x * scale, y * scale, scale, scale);
      }
    }
    return canvas.toDataURL('image/png');
  }

  function cursorStyle(id) {
    if (cursorStyles.has(id)) return cursorStyles.get(id);
    const image = JSON.parse(call('trax_cursor', id));
    let style = '';
    if (image.ok) {
      const one = cursorImage(image, 1);
      const two = cursorImage(image, 2);
      style = { plain: `url("${one}") ${image.hotX} ${image.hotY}, crosshair`,
                sharp: `image-set(url("${one}") 1x, url("${two}") 2x) ${image.hotX} ${image.hotY}, crosshair`,
                url: one };
    }
    cursorStyles.set(id, style);
    return style;
  }

  function setCursor(id) {
    cursorId = id;
    surface.dataset.cursor = id === null ? 'none' : String(id);
    const style = id === null ? '' : cursorStyle(id);
    surface.style.cursor = style ? style.plain : 'crosshair';
    // The doubled image serves a screen with more device pixels to the pixel, where the browser takes image-set.
    if (style) surface.style.cursor = style.sharp;
  }

  // --- Boxes the module showed, as pictures of them ---

  // A box the module showed again and again (a fault on every drag) is shown once, with its count.
  function showBoxes() {
    const dialog = $('box');
    if (dialog.open || pendingBoxes.length === 0) return;
    const box = pendingBoxes.shift();
    const same = (other) => other.name === box.name && other.svg === box.svg;
    let count = 1;
    while (pendingBoxes.length > 0 && same(pendingBoxes[0])) {
      pendingBoxes.shift();
      count += 1;
    }
    $('box-title').textContent = box.title || box.name;
    const boxPicture = $('box-picture');
    boxPicture.innerHTML = withoutDeclaration(box.svg);
    boxPicture.setAttribute('aria-label', `${box.title}: ${box.texts.join(' ').replace(/\r/g, ' ')}`);
    const texts = $('box-texts');
    texts.replaceChildren(...box.texts.map((text) => {
      const item = document.createElement('li');
      item.textContent = text.replace(/\r/g, ' ');
      return item;
    }));
    $('box-count').textContent = count > 1 ? `The module showed this box ${count} times in a row.` : '';
    dialog.dataset.name = box.name;
    dialog.showModal();
  }

  $('box-close').addEventListener('click', () => $('box').close());
  $('box').addEventListener('close', () => {
    drawing.focus();
    showBoxes();
  });

  // --- Pointer events, as session lines ---

  const number = (value) => String(Math.round(value * 1000) / 1000);

  function documentPoint(event) {
    const point = new DOMPoint(event.clientX, event.clientY).matrixTransform(svg.getScreenCTM().inverse());
    return { x: point.x, y: height - point.y };
  }

  function keysOf(event) {
    return { shift: event.shiftKey || $('hold-shift').checked, alt: event.altKey || $('hold-alt').checked };
  }

  function line(verb, point, keys) {
    return `${verb} ${number(point.x)} ${number(point.y)}${keys.shift ? ' shift' : ''}${keys.alt ? ' alt' : ''}`;
  }

  drawing.addEventListener('pointerdown', (event) => {
    if (!svg || press || !event.isPrimary || event.button !== 0) return;
    event.preventDefault();
    drawing.focus();
    drawing.setPointerCapture(event.pointerId);
    const point = documentPoint(event);
    const keys = keysOf(event);
    press = { pointerId: event.pointerId, keys, lifted: new Set(), upSent: false, ending: false };
    lastPointer = point;
    // A pen or finger arrives without hovering: the tool sees the pointer arrive, then the press.
    play(`${line('move', point, keys)}\n${line('down', point, keys)}`);
  });

  drawing.addEventListener('pointermove', (event) => {
    if (!svg) return;
    if (press && event.pointerId !== press.pointerId) return;
    if (!press && !event.isPrimary) return;
    const point = documentPoint(event);
    const keys = keysOf(event);
    lastPointer = point;
    if (press) press.keys = keys;
    play(line(press ? 'drag' : 'move', point, keys));
  });

  // Ends the press in progress: its art goes back in its place and the boxes
  // it showed open; `sayUp`: the program's press ends too (its undo step
  // closes), for a press that ends on a failure. The line drawn, if any.
  function endPress(sayUp) {
    if (!press || press.ending) return null;
    press.ending = true;
    if (drawing.hasPointerCapture(press.pointerId)) drawing.releasePointerCapture(press.pointerId);
    if (sayUp && !press.upSent && lastPointer) {
      press.upSent = true;
      play(line('up', lastPointer, press.keys));
    }
    const { line: drawn, lifted: moved } = press;
    press = null;
    putBackLifted(moved);
    showBoxes();
    return drawn;
  }

  function release(event) {
    if (!press || event.pointerId !== press.pointerId) return;
    const point = event.type === 'pointercancel' ? lastPointer : documentPoint(event);
    press.upSent = true;
    const update = play(line('up', point, keysOf(event)));
    const drawn = endPress(false);
    const measures = update && drawn && lineMeasures(drawn);
    if (measures) status.textContent = `Line drawn at ${measures.angle.toFixed(1)}°, ${measures.length.toFixed(1)} long.`;
  }
  drawing.addEventListener('pointerup', release);
  drawing.addEventListener('pointercancel', release);

  // Shift or Alt pressed or let go during a press: the line follows at once.
  function keysChanged(event) {
    if (event.key === 'Alt') event.preventDefault();  // keeps the browser's menu closed
    if (!press || !lastPointer || (event.key !== 'Shift' && event.key !== 'Alt')) return;
    const keys = { shift: event.shiftKey || $('hold-shift').checked, alt: event.altKey || $('hold-alt').checked };
    if (keys.shift === press.keys.shift && keys.alt === press.keys.alt) return;
    press.keys = keys;
    play(line('drag', lastPointer, keys));
  }
  window.addEventListener('keydown', keysChanged);
  window.addEventListener('keyup', keysChanged);

  // --- Buttons and keys ---

  function undo() { if (!press) play('undo'); }
  function redo() { if (!press) play('redo'); }
  $('undo').addEventListener('click', undo);
  $('redo').addEventListener('click', redo);
  window.addEventListener('keydown', (event) => {
    if (!(event.ctrlKey || event.metaKey) || event.altKey || $('box').open) return;
    if (event.target instanceof HTMLInputElement && event.target.type !== 'checkbox') return;
    const key = event.key.toLowerCase();
    if (key === 'z' && !event.shiftKey) {
      event.preventDefault();
      undo();
    } else if ((key === 'z' && event.shiftKey) || key === 'y') {
      event.preventDefault();
      redo();
    }
  });

  $('about').addEventListener('click', () => play('about'));

  $('constrain').addEventListener('change', () => {
    const value = $('constrain').value.trim();
    const angle = Number(value);
    if (value !== '' && !Number.isFinite(angle)) return;
    play(`pref constrain/angle ${value === '' ? 'none' : number(angle)}`);
  });

  function quoted(name) {
    return `"${name.replace(/"/g, '')}"`;
  }

  $('lock-layer').addEventListener('change', () => {
    const layer = layers[currentLayer];
    if (!layer) return;
    play(`lock-layer ${quoted(layer.name)} ${$('lock-layer').checked ? 'on' : 'off'}`);
  });

  $('fault').addEventListener('change', () => {
    const fault = $('fault').value;
    play(fault ? `clear-faults\n${fault}` : 'clear-faults');
  });

  function download(name, type, text) {
    const url = URL.createObjectURL(new Blob([text], { type }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }
  // A control's work that calls the program: if it throws, the error shows and the page goes on.
  function safely(what, work) {
    try {
      work();
    } catch (error) {
      showError(`${what} failed: ${error.message}`);
    }
  }
  $('save-svg').addEventListener('click', () => safely('Downloading the drawing',
    () => download('trax-drawing.svg', 'image/svg+xml', call('trax_picture'))));
  $('save-session').addEventListener('click', () => safely('Downloading the session',
    () => download('trax-drawing.session', 'text/plain', call('trax_session'))));

  $('open-session').addEventListener('change', async () => {
    const file = $('open-session').files[0];
    if (!file || !wasm) return;
    $('open-session').value = '';
    log.textContent = '';
    // A file past the bound on sessions is refused unread: reading gigabytes would hold the page.
    const limit = wasm._trax_session_bytes();
    if (file.size > limit) {
      showError(`${file.name}: ${file.size} bytes; a session may have at most ${limit}.`);
      return;
    }
    let text;
    try {
      text = await file.text();
    } catch (error) {
      showError(`${file.name} could not be read: ${error.message}`);
      return;
    }
    openSession(text);
  });
  $('start-again').addEventListener('click', () => {
    log.textContent = '';
    safely('Starting again', () => openSession(call('trax_demo')));
  });

  // --- Start ---

  // What tests and benchmarks reach: the same calls the controls make.
  window.traxPage = {
    openSession,
    play,
    session: () => call('trax_session'),
    picture: () => call('trax_picture'),
    cursor: (id) => JSON.parse(call('trax_cursor', id)),
    cursorId: () => cursorId,
    cursorUrl: (id) => cursorStyle(id).url,
    timings,
    ready: null,
  };

  window.traxPage.ready = TraxModule().then((module) => {
    wasm = module;
    openSession(call('trax_demo'));
    document.body.dataset.readyAt = String(performance.now());
    document.body.dataset.ready = 'true';
  }).catch((error) => {
    status.textContent = `The program could not be started: ${error}`;
    throw error;
  });
})();
