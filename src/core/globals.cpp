// Every process-wide object, in one unit so that they are constructed in this
// order and destroyed in the reverse order.
#include "core/globals.h"

FloatRegistry floatRegistry;
TextureCache textureCache;
std::string qScene::path;
qScene* qScene::current = nullptr;
qFileSystem fileSystem;
qEngine engine;
qDebug debugStats(&engine);
qProgress progressScreen(&engine);
qWindow mainWindow(&engine);
qOpenGL openGL(&engine);
qSystemInfo systemInfo;
qFPS freeCamera(&engine);
qCamera camera(&engine);
qShaderManager shaderManager(&engine);
qMusic music(&engine);
qDemo demo;
qBitmap fader;
