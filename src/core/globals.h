/*
 * Declares, for other units, the engine-wide objects that globals.cpp defines in this same order;
 * textureCache is declared in qTexture.h instead.
 */
#pragma once
// The process-wide objects, all defined in globals.cpp in construction order.
#include "assets/qBitmap.h"
#include "assets/qScene.h"
#include "assets/qShaderManager.h"
#include "assets/qTexture.h"
#include "core/qCamera.h"
#include "core/qDebug.h"
#include "core/qEngine.h"
#include "core/qFPS.h"
#include "core/qFileSystem.h"
#include "core/qMusic.h"
#include "core/qOpenGL.h"
#include "core/qProgress.h"
#include "core/qSystemInfo.h"
#include "core/qWindow.h"
#include "core/qXmlNode.h"
#include "timeline/qDemo.h"

// The objects built with a parent in globals.cpp are all given this engine object, which is
// defined before them.
extern qEngine engine;
extern qDebug debugStats;
extern qProgress progressScreen;
extern qWindow mainWindow;
extern qOpenGL openGL;
extern qSystemInfo systemInfo;
extern qFPS freeCamera;
extern qCamera camera;
extern qShaderManager shaderManager;
extern qMusic music;
extern qDemo demo;
extern qBitmap fader;
