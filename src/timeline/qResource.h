#pragma once
// Named, typed assets of a part, made by their type word.
#include <memory>
#include <string>
#include <vector>

#include "core/qXmlNode.h"

class qMesh;
class qSkyBox;
class qFont;
class qPostProcess;
class qScene;
struct qPalette;
class qBitmap;
class qParameter;
struct qParameter2D;
struct qParameter3D;

// parseFloat, except that a number that is not finite reads as 0.
float parseFiniteFloat(const std::string& text);

class qResource : public qXmlNode {
public:
    qResource();
    ~qResource() override;

    // Never null; an unknown word is fatal.
    static qResource* create(const std::string& typeWord);

    bool init() override;

    // Each subclass answers for its own type only; the others leave `out` alone.
    virtual void getMesh(qMesh*& out);
    virtual void getSkyBox(qSkyBox*& out);
    virtual void getFont(qFont*& out);
    virtual void getPostProcess(qPostProcess*& out);
    virtual void getScene(qScene*& out);
    virtual void getPalette(qPalette*& out);
    virtual void getBitmap(qBitmap*& out);
    virtual void getParameter(qParameter*& out);
    virtual void getParameter3D(qParameter3D*& out);
    virtual void getParameter2D(qParameter2D*& out);

protected:
    // Floats that this resource's object published while it loaded leave the
    // registry before the object goes, so nothing can write into it afterwards.
    void recordPublished(const FloatRegistry& before);
    void withdrawPublished();

    // Creates the object; when enabled reads its settings and loads it, and
    // drops it again when the load fails.
    template <typename T, typename Read, typename Load>
    bool loadAsset(std::unique_ptr<T>& object, Read read, Load load);

private:
    std::vector<std::pair<std::string, float*>> published;
};

class qResourceSkyBox : public qResource {
public:
    qResourceSkyBox();
    ~qResourceSkyBox() override;
    bool init() override;
    void getSkyBox(qSkyBox*& out) override;
    std::unique_ptr<qSkyBox> object;
};

class qResourceMesh : public qResource {
public:
    qResourceMesh();
    ~qResourceMesh() override;
    bool init() override;
    void getMesh(qMesh*& out) override;
    std::unique_ptr<qMesh> object;
};

class qResourceFont : public qResource {
public:
    qResourceFont();
    ~qResourceFont() override;
    bool init() override;
    void getFont(qFont*& out) override;
    std::unique_ptr<qFont> object;
};

class qResourcePostProcess : public qResource {
public:
    qResourcePostProcess();
    ~qResourcePostProcess() override;
    bool init() override;
    void getPostProcess(qPostProcess*& out) override;
    bool initEffect();
    bool releaseEffect();
    std::unique_ptr<qPostProcess> object;
};

class qResourceScene : public qResource {
public:
    qResourceScene();
    ~qResourceScene() override;
    bool init() override;
    void getScene(qScene*& out) override;
    std::unique_ptr<qScene> object;
};

class qResourcePalette : public qResource {
public:
    qResourcePalette();
    ~qResourcePalette() override;
    bool init() override;
    void getPalette(qPalette*& out) override;
    std::unique_ptr<qPalette> object;
};

class qResourceBitmap : public qResource {
public:
    qResourceBitmap();
    ~qResourceBitmap() override;
    bool init() override;
    void getBitmap(qBitmap*& out) override;
    std::unique_ptr<qBitmap> object;
};
